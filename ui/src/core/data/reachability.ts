import { ApiConnectionError, ApiTimeoutError, isNetworkTypeFailure } from '../api/errors';
import { backoffDelay } from '../api/retry';
import { realTimers, type Timers } from '../timers';

export const API_TIMEOUT_MESSAGE = 'API не ответил вовремя';

export interface ReachabilityEnv {
  loopback: boolean;
  now(): number;
  // navigator.onLine; ignored on a loopback base, where the browser's view says nothing.
  browserOnline(): boolean;
  // "online" at once after a success, "offline" 2.5 s after a network failure.
  report?(status: 'online' | 'offline'): void;
  timers?: { setTimeout: typeof setTimeout; clearTimeout: typeof clearTimeout };
}

export interface Reachability {
  isOffline(): boolean;
  succeeded(): void;
  failed(error: unknown): void;
  // A call marked force remote tries the backend even inside a back-off window.
  closeWindow(): void;
  browserOffline(): boolean;
  readonly requestTimeoutMs: number;
  readonly attempts: number;
}

const OFFLINE_WINDOW_MS = 30_000;
const ONLINE_WINDOW_MS = 1_200;
const LOOPBACK_WINDOW_MS = 800;
const OFFLINE_REPORT_DELAY_MS = 2_500;

// After a network-type failure the backend is treated as away for a short window, so a screen
// full of reads answers from the copy at once instead of each waiting for its own timeout.
export function createReachability(env: ReachabilityEnv): Reachability {
  const timers = env.timers ?? realTimers;
  let windowEndsAt = 0;
  let offlineReport: ReturnType<typeof setTimeout> | null = null;
  const browserOffline = () => !env.loopback && !env.browserOnline();
  return {
    requestTimeoutMs: env.loopback ? 10_000 : 25_000,
    attempts: env.loopback ? 2 : 4,
    browserOffline,
    isOffline: () => browserOffline() || env.now() < windowEndsAt,
    succeeded() {
      windowEndsAt = 0;
      if (offlineReport !== null) {
        timers.clearTimeout(offlineReport);
        offlineReport = null;
      }
      env.report?.('online');
    },
    failed(error) {
      if (!isNetworkTypeFailure(error)) return;
      const length = browserOffline() ? OFFLINE_WINDOW_MS : env.loopback ? LOOPBACK_WINDOW_MS : ONLINE_WINDOW_MS;
      windowEndsAt = env.now() + length;
      offlineReport ??= timers.setTimeout(() => {
        offlineReport = null;
        env.report?.('offline');
      }, OFFLINE_REPORT_DELAY_MS);
    },
    closeWindow() {
      windowEndsAt = 0;
    },
  };
}

export interface RemoteOptions {
  forceRemote?: boolean;
  timeoutMs?: number;
  // Calls that may open the administrator's approval dialog wait as long as it stays open.
  approvalAware?: boolean;
}

export function withTimeout<T>(work: Promise<T>, ms: number, timers: Pick<Timers, 'setTimeout' | 'clearTimeout'> = realTimers): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = timers.setTimeout(() => reject(new ApiTimeoutError(API_TIMEOUT_MESSAGE)), ms);
    work.then(
      (value) => {
        timers.clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        timers.clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// One backend call under the reachability rules: fail at once while offline, otherwise a few
// attempts with back-off, each limited in time.
export async function remoteCall<T>(reach: Reachability, work: () => Promise<T>, options: RemoteOptions = {}): Promise<T> {
  if (options.forceRemote) reach.closeWindow();
  if (reach.isOffline()) throw new ApiConnectionError();
  const timeout = options.timeoutMs ?? reach.requestTimeoutMs;
  for (let attempt = 1; ; attempt += 1) {
    try {
      const value = await (options.approvalAware ? work() : withTimeout(work(), timeout));
      reach.succeeded();
      return value;
    } catch (error) {
      reach.failed(error);
      const last = attempt >= reach.attempts || reach.browserOffline();
      if (last || error instanceof ApiTimeoutError || !isNetworkTypeFailure(error)) throw error;
      await sleep(backoffDelay(attempt - 1));
    }
  }
}
