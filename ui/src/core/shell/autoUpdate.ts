import type { AppUpdateStatus } from '../host/commands/updates';
import type { PerformanceProfile } from './performanceProfile';

// The till keeps itself current while a cashier is signed in: a first look shortly after
// sign-in (later on a slow machine, whose start is busy enough), then every six hours and
// whenever the network comes back; an update the backend assigned is installed at once.

export const FIRST_UPDATE_CHECK_MS: Record<PerformanceProfile, number> = { standard: 8_000, low: 45_000 };
export const UPDATE_CHECK_EVERY_MS = 6 * 60 * 60 * 1000;
export const UPDATE_FAILED_WARNING = 'Automatic application update failed; it will be retried later.';

export interface AutoUpdateDeps {
  check: () => Promise<AppUpdateStatus>;
  install: () => Promise<AppUpdateStatus>;
  profile: PerformanceProfile;
  // Subscribes to the browser's "online" event; returns the unsubscribe.
  onOnline: (listener: () => void) => () => void;
  warn?: (message: string, detail: unknown) => void;
}

export function startAutoUpdate(deps: AutoUpdateDeps): () => void {
  const warn = deps.warn ?? ((message, detail) => console.warn(message, detail));
  let running = false;
  let stopped = false;
  let every: ReturnType<typeof setInterval> | null = null;

  // One run at a time; a failed one waits for the next trigger.
  const run = async () => {
    if (running || stopped) return;
    running = true;
    try {
      let status = await deps.check();
      if (status.state === 'available' && !stopped) status = await deps.install();
      if (status.state === 'error') warn(UPDATE_FAILED_WARNING, status.message);
    } catch (error) {
      warn(UPDATE_FAILED_WARNING, error);
    } finally {
      running = false;
    }
  };

  const first = setTimeout(() => {
    void run();
    every = setInterval(() => void run(), UPDATE_CHECK_EVERY_MS);
  }, FIRST_UPDATE_CHECK_MS[deps.profile]);
  const unsubscribe = deps.onOnline(() => void run());

  return () => {
    stopped = true;
    clearTimeout(first);
    if (every !== null) clearInterval(every);
    unsubscribe();
  };
}
