import { keepPreviousData, QueryClient } from '@tanstack/react-query';
import type { PerformanceProfile } from '../core/shell/performanceProfile';

// One cache for the app's server data. No automatic retries: the data service already answers
// from the offline copy when the backend is away, and realtime events say when data changed.
export function createQueryClient(profile: PerformanceProfile = 'standard'): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 120_000,
        gcTime: profile === 'low' ? 2 * 60_000 : 5 * 60_000,
        retry: false,
        refetchInterval: false,
        refetchOnWindowFocus: false,
        refetchOnReconnect: true,
        placeholderData: keepPreviousData,
      },
      mutations: { retry: 0 },
    },
  });
}
