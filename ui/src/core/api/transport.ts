import type { ApiRequestInput, HostAdapter } from '../host';
import { ApiConnectionError, ApiHttpError, ApiTimeoutError } from './errors';
import { backoffDelay, isIdempotentMethod, looksLikeNetworkFailure, RETRYABLE_STATUSES } from './retry';

// One HTTP exchange as the request function sees it, whichever way it travelled.
export interface RawAnswer {
  status: number;
  text: string;
  // Through the host the text of a failed answer is judged more strictly (see request.ts).
  viaHost: boolean;
}

export interface Outgoing {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: string | undefined;
  cache?: RequestCache | undefined;
  retryMutations?: boolean | undefined;
}

export interface TransportEnv {
  fetch: typeof fetch;
  isOnline: () => boolean;
  sleep: (ms: number) => Promise<void>;
  random: () => number;
}

export const IDEMPOTENT_TIMEOUT_MS = 12_000;
export const MUTATION_TIMEOUT_MS = 30_000;
export const TIMEOUT_MESSAGE = 'API не ответил вовремя';

export function defaultTransportEnv(): TransportEnv {
  return {
    fetch: (input, init) => globalThis.fetch(input, init),
    isOnline: () => (typeof navigator === 'undefined' ? true : navigator.onLine !== false),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    random: Math.random,
  };
}

// The host carries the request itself and applies its own limits and retries.
export async function sendThroughHost(
  host: Pick<HostAdapter, 'apiRequest'>,
  request: Outgoing,
): Promise<RawAnswer> {
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(request.headers)) {
    headers[name.toLowerCase()] = value;
  }
  const input: ApiRequestInput = {
    url: request.url,
    method: request.method as ApiRequestInput['method'],
    headers,
  };
  if (typeof request.body === 'string') {
    input.body = request.body;
  }
  const answer = await host.apiRequest(input);
  return { status: answer.status, text: typeof answer.body === 'string' ? answer.body : '', viaHost: true };
}

// A plain browser sends the request itself: reads get three tries with back-off, writes one.
export async function sendDirect(request: Outgoing, env: TransportEnv): Promise<RawAnswer> {
  const idempotent = isIdempotentMethod(request.method);
  const timeoutMs = idempotent ? IDEMPOTENT_TIMEOUT_MS : MUTATION_TIMEOUT_MS;
  const attempts = idempotent || request.retryMutations ? 3 : 1;
  let lastFailure: unknown = null;

  for (let attempt = 0; attempt < attempts; attempt += 1) {
    const last = attempt === attempts - 1;
    if (attempt > 0) {
      if (!env.isOnline()) {
        break;
      }
      await env.sleep(backoffDelay(attempt - 1, 400, 8000, env.random));
    }
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, timeoutMs);
    try {
      const init: RequestInit = { method: request.method, headers: request.headers, signal: controller.signal };
      if (request.body !== undefined && !idempotent) {
        init.body = request.body;
      }
      if (request.cache) {
        init.cache = request.cache;
      }
      const response = await env.fetch(request.url, init);
      const text = await response.text();
      if (idempotent && !last && RETRYABLE_STATUSES.has(response.status)) {
        lastFailure = new ApiHttpError(response.status, 'API вернул ошибку ' + response.status);
        continue;
      }
      return { status: response.status, text, viaHost: false };
    } catch (error) {
      lastFailure = timedOut ? new ApiTimeoutError(TIMEOUT_MESSAGE, { cause: error }) : error;
      if (last || !looksLikeNetworkFailure(error, env.isOnline())) {
        break;
      }
    } finally {
      clearTimeout(timer);
    }
  }
  if (lastFailure instanceof ApiConnectionError || lastFailure instanceof ApiHttpError) {
    throw lastFailure;
  }
  throw new ApiConnectionError(undefined, { cause: lastFailure ?? new Error('API request failed') });
}
