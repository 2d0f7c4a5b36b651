import { QueryClient } from '@tanstack/react-query';

// One cache for the app's server data. Failures are retried once: the sync layer, not the
// query cache, is what rides out a long outage.
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: 1, staleTime: 30_000, refetchOnWindowFocus: false },
      mutations: { retry: 0 },
    },
  });
}
