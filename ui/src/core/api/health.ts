import type { HostAdapter } from '../host';
import { backoffDelay, looksLikeNetworkFailure, RETRYABLE_STATUSES } from './retry';
import { defaultTransportEnv, type TransportEnv } from './transport';

export interface HealthCheckOptions {
  timeoutMs?: number;
  attempts?: number;
  // "/health/live" for the heartbeat; the sign-in screen asks "/health".
  path?: string;
}

export interface HealthDeps {
  host: Pick<HostAdapter, 'apiRequest'> | null;
  transport?: Partial<TransportEnv>;
}

function withTimeout<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

function healthyBody(text: string): boolean {
  try {
    const body: unknown = JSON.parse(text);
    // A proxy page or a half-started server may say "ok" some other way; only the boolean counts.
    return typeof body === 'object' && body !== null && (body as { ok?: unknown }).ok === true;
  } catch {
    return false;
  }
}

export async function checkHealth(base: string, deps: HealthDeps, options: HealthCheckOptions = {}): Promise<boolean> {
  const env = { ...defaultTransportEnv(), ...deps.transport };
  const timeoutMs = options.timeoutMs ?? 6000;
  const attempts = options.attempts ?? 3;
  const url = base.replace(/\/+$/, '') + (options.path ?? '/health/live');
  if (!env.isOnline()) {
    return false;
  }
  for (let attempt = 0; attempt < attempts; attempt += 1) {
    const last = attempt === attempts - 1;
    if (attempt > 0) {
      if (!env.isOnline()) {
        return false;
      }
      await env.sleep(backoffDelay(attempt - 1, 250, 2000, env.random));
    }
    try {
      let status: number;
      let text: string;
      if (deps.host) {
        const answer = await withTimeout(
          deps.host.apiRequest({ url, method: 'GET', headers: { accept: 'application/json' } }),
          timeoutMs,
          'API health timeout',
        );
        status = answer.status;
        text = answer.body;
      } else {
        const controller = new AbortController();
        const timer = setTimeout(() => controller.abort(), timeoutMs);
        try {
          const response = await env.fetch(url, {
            method: 'GET',
            headers: { Accept: 'application/json' },
            cache: 'no-store',
            signal: controller.signal,
          });
          status = response.status;
          text = await response.text();
        } finally {
          clearTimeout(timer);
        }
      }
      if (status >= 200 && status < 300 && healthyBody(text)) {
        return true;
      }
      if (!last && RETRYABLE_STATUSES.has(status)) {
        continue;
      }
      return false;
    } catch (error) {
      if (last || !looksLikeNetworkFailure(error, env.isOnline())) {
        return false;
      }
    }
  }
  return false;
}

export interface HealthMonitor {
  configure(base: string): void;
  check(forced?: boolean): Promise<boolean>;
  warmup(): Promise<boolean>;
  startHeartbeat(intervalMs?: number): void;
  stopHeartbeat(): void;
  subscribe(listener: (healthy: boolean) => void): () => void;
  isRecentlyHealthy(windowMs?: number): boolean;
}

export interface HealthMonitorDeps extends HealthDeps {
  now?: () => number;
  isVisible?: () => boolean;
  // For tests: replaces the real check.
  probe?: (base: string) => Promise<boolean>;
}

export const RECENTLY_HEALTHY_MS = 45_000;

// One per page: joins concurrent checks, remembers the last good answer, tells listeners.
export function createHealthMonitor(deps: HealthMonitorDeps): HealthMonitor {
  const now = deps.now ?? Date.now;
  const isVisible =
    deps.isVisible ?? (() => typeof document === 'undefined' || document.visibilityState !== 'hidden');
  const probe = deps.probe ?? ((base: string) => checkHealth(base, deps));
  const listeners = new Set<(healthy: boolean) => void>();
  let base = '';
  let lastHealthyAt = 0;
  let lastCheckedAt = 0;
  let inFlight: Promise<boolean> | null = null;
  let heartbeat: ReturnType<typeof setInterval> | null = null;

  const run = (): Promise<boolean> => {
    if (!inFlight) {
      const target = base;
      inFlight = probe(target)
        .catch(() => false)
        .then((healthy) => {
          lastCheckedAt = now();
          if (healthy) {
            lastHealthyAt = lastCheckedAt;
          }
          listeners.forEach((listener) => listener(healthy));
          return healthy;
        })
        .finally(() => {
          inFlight = null;
        });
    }
    return inFlight;
  };

  const monitor: HealthMonitor = {
    configure(next) {
      const trimmed = next.replace(/\/+$/, '');
      if (trimmed !== base) {
        base = trimmed;
        lastHealthyAt = 0;
        lastCheckedAt = 0;
      }
    },
    async check(forced = false) {
      if (base === '') {
        return false;
      }
      if (!forced && monitor.isRecentlyHealthy()) {
        return true;
      }
      return run();
    },
    warmup: () => monitor.check(true),
    startHeartbeat(intervalMs = 30_000) {
      monitor.stopHeartbeat();
      heartbeat = setInterval(() => {
        if (isVisible()) {
          void monitor.check(false);
        }
      }, intervalMs);
    },
    stopHeartbeat() {
      if (heartbeat !== null) {
        clearInterval(heartbeat);
        heartbeat = null;
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    isRecentlyHealthy(windowMs = RECENTLY_HEALTHY_MS) {
      return lastHealthyAt > 0 && now() - lastHealthyAt <= windowMs;
    },
  };
  return monitor;
}
