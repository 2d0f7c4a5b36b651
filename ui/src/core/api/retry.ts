// Back-off and failure classification shared by the direct transport and the health check.

export const RETRYABLE_STATUSES = new Set([408, 425, 429, 502, 503, 504]);

const NETWORK_WORDS = [
  'failed to fetch',
  'network',
  'networkerror',
  'econnreset',
  'econnrefused',
  'etimedout',
  'enotfound',
  'socket hang up',
  'abort',
  'timeout',
  'load failed',
];

export function backoffDelay(retry: number, base = 400, cap = 8000, random: () => number = Math.random): number {
  const factor = 0.15 + random() * 0.35;
  return Math.round(Math.min(cap, base * 2 ** retry) * factor);
}

export function looksLikeNetworkFailure(error: unknown, online: boolean): boolean {
  if (!online) {
    return true;
  }
  if (error instanceof TypeError) {
    return true;
  }
  if (error instanceof Error || (typeof error === 'object' && error !== null && 'name' in error)) {
    const { name, message } = error as { name?: unknown; message?: unknown };
    if (name === 'AbortError' || name === 'TimeoutError') {
      return true;
    }
    const text = typeof message === 'string' ? message.toLowerCase() : '';
    return NETWORK_WORDS.some((word) => text.includes(word));
  }
  return false;
}

export function isIdempotentMethod(method: string): boolean {
  return method === 'GET' || method === 'HEAD' || method === 'OPTIONS';
}
