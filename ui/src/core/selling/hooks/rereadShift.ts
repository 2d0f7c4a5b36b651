import type { QueryClient, QueryKey } from '@tanstack/react-query';
import type { Shift } from '../../../domain/shift/shiftRecord';

// After the till opened, closed or sold on its shift: the copy already holds the change, so every
// screen sees it at once (a shift opened offline included), and the backend's figures follow when
// it answers. A read already under way started before the change and would answer the old shift
// (the query hands a new fetch the running one's answer), so it is cancelled first. Settles once
// the copy's answer is in; the backend's comes later.
export async function rereadShift(
  client: QueryClient,
  key: QueryKey,
  read: { copy: () => Promise<Shift | null>; backend: () => Promise<Shift | null> },
): Promise<void> {
  await client.cancelQueries({ queryKey: key, exact: true });
  await client.fetchQuery({ queryKey: key, queryFn: read.copy, staleTime: 0 }).catch(() => undefined);
  void client.fetchQuery({ queryKey: key, queryFn: read.backend, staleTime: 0 }).catch(() => undefined);
}
