import { useQuery } from '@tanstack/react-query';
import { checkBackendHealth } from './backendHealth';

// Same origin as the page in browser mode: the backend serves both the UI and the API.
export const HEALTH_URL = '/api/health';
const HEALTH_POLL_MS = 30_000;

export const backendHealthQuery = {
  queryKey: ['backend-health'] as const,
  queryFn: () => checkBackendHealth((input, init) => fetch(input, init), HEALTH_URL),
};

// Whether the backend answers, re-checked while the page is open. Inside the desktop host the
// backend is reached through the host instead, so callers there pass enabled = false.
export function useBackendHealth(enabled: boolean) {
  return useQuery({ ...backendHealthQuery, enabled, refetchInterval: HEALTH_POLL_MS });
}
