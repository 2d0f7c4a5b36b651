import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { mapShift } from '../../../domain/shift/shiftRecord';
import { rereadShift } from './rereadShift';

const KEY = ['shift-summary', 'b1', 'r1', 'u1'];
const open = mapShift({ id: 'local-shift-1', status: 'open' });

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe('rereadShift', () => {
  it('does not let a read that started before the change answer the old shift', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    // A screen's read of the copy from before the shift was opened, still under way.
    const before = deferred<null>();
    void client.fetchQuery({ queryKey: KEY, queryFn: () => before.promise }).catch(() => undefined);
    const backend = deferred<typeof open>();

    const settled = rereadShift(client, KEY, { copy: async () => open, backend: () => backend.promise });
    before.resolve(null);
    await settled;

    expect(client.getQueryData(KEY)).toEqual(open);
    backend.resolve({ ...open, id: '41' });
    await expect.poll(() => client.getQueryData(KEY)).toEqual({ ...open, id: '41' });
  });

  it('keeps the copy answer when the backend is away', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    await rereadShift(client, KEY, { copy: async () => open, backend: () => Promise.reject(new TypeError('Failed to fetch')) });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(client.getQueryData(KEY)).toEqual(open);
  });
});
