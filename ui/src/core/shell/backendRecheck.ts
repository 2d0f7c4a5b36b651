import { isLoopbackHost } from '../settings/apiBase';

// While the realtime connection is down the top bar keeps asking for the backend: a forced
// health check, and when that fails the other addresses the backend may live at. A till whose
// configured address died finds the shop's backend again without anyone touching its settings.

export const RECHECK_EVERY_MS = 45_000;
const PROBE_TIMEOUT_MS = 6_000;
const LOOPBACK_PROBE_TIMEOUT_MS = 8_000;
const OFFLINE_AFTER_ROUNDS = 3;
const OFFLINE_AFTER_ROUNDS_BROWSER_OFFLINE = 2;

export interface RecheckDeps {
  // The realtime connection is up: nothing to re-check.
  connectionOnline(): boolean;
  pageVisible(): boolean;
  browserOnline(): boolean;
  currentBase(): string;
  // The configured base first, then the production one.
  candidates(): string[];
  // A forced check of the current base; it also feeds the reachability status.
  healthCheck(): Promise<boolean>;
  probe(base: string, timeoutMs: number): Promise<boolean>;
  adopt(base: string): void;
  markOffline(): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export function probeTimeoutFor(base: string): number {
  try {
    return isLoopbackHost(new URL(base).hostname) ? LOOPBACK_PROBE_TIMEOUT_MS : PROBE_TIMEOUT_MS;
  } catch {
    return PROBE_TIMEOUT_MS;
  }
}

const trimmed = (base: string) => base.replace(/\/+$/, '');

export function createBackendRecheck(deps: RecheckDeps) {
  let timer: unknown = null;
  let running = false;
  let failedRounds = 0;
  let offlineRounds = 0;

  const failRound = (browserOffline: boolean) => {
    failedRounds += 1;
    if (browserOffline) offlineRounds += 1;
    if (failedRounds >= OFFLINE_AFTER_ROUNDS || offlineRounds >= OFFLINE_AFTER_ROUNDS_BROWSER_OFFLINE) {
      deps.markOffline();
    }
  };

  const succeed = () => {
    failedRounds = 0;
    offlineRounds = 0;
  };

  // One round; resolves with whether the backend answered somewhere.
  async function round(): Promise<boolean> {
    if (running || deps.connectionOnline() || !deps.pageVisible()) return false;
    if (!deps.browserOnline()) {
      failRound(true);
      return false;
    }
    running = true;
    try {
      if (await deps.healthCheck().catch(() => false)) {
        succeed();
        return true;
      }
      const current = trimmed(deps.currentBase());
      const seen = new Set<string>();
      for (const candidate of deps.candidates().map(trimmed)) {
        if (candidate === '' || seen.has(candidate)) continue;
        seen.add(candidate);
        if (await deps.probe(candidate, probeTimeoutFor(candidate)).catch(() => false)) {
          if (candidate !== current) deps.adopt(candidate);
          succeed();
          return true;
        }
      }
      failRound(false);
      return false;
    } finally {
      running = false;
    }
  }

  const schedule = () => {
    timer = deps.setTimer(() => {
      void round();
      schedule();
    }, RECHECK_EVERY_MS);
  };

  return {
    round,
    // Called whenever the realtime connection changes: down starts the rounds at once, up stops them.
    connectionChanged() {
      if (deps.connectionOnline()) {
        if (timer !== null) deps.clearTimer(timer);
        timer = null;
        succeed();
        return;
      }
      if (timer !== null) return;
      void round();
      schedule();
    },
    stop() {
      if (timer !== null) deps.clearTimer(timer);
      timer = null;
    },
  };
}
