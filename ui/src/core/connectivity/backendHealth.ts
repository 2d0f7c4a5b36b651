export type BackendReachability = 'online' | 'offline';

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

export const HEALTH_TIMEOUT_MS = 6000;

// The backend is online only when it answers the health endpoint with {"ok": true}; a page served
// by something else (a proxy error page, a captive portal) must not count as online.
export async function checkBackendHealth(
  fetchFn: FetchLike,
  url: string,
  timeoutMs: number = HEALTH_TIMEOUT_MS,
): Promise<BackendReachability> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetchFn(url, {
      method: 'GET',
      headers: { Accept: 'application/json' },
      cache: 'no-store',
      signal: controller.signal,
    });
    if (!response.ok) {
      return 'offline';
    }
    const body: unknown = await response.json();
    return isOkBody(body) ? 'online' : 'offline';
  } catch (error) {
    console.warn('Backend health check failed', error);
    return 'offline';
  } finally {
    clearTimeout(timer);
  }
}

function isOkBody(body: unknown): boolean {
  return typeof body === 'object' && body !== null && (body as { ok?: unknown }).ok === true;
}
