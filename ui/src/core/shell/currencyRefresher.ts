import { realTimers, type Timers } from '../timers';
import { profileInterval, type PerformanceProfile } from './performanceProfile';

export const CURRENCY_REFRESH_MS = 30_000;

export interface CurrencyRefresherDeps {
  profile: PerformanceProfile;
  pageVisible(): boolean;
  // Re-reads the currency configuration into the screens' cache.
  refresh(): void;
  timers?: Pick<Timers, 'setInterval' | 'clearInterval'>;
}

// Exchange rates change during the day; a till that stays open must take them up without a
// reload. A hidden page does not ask.
export function startCurrencyRefresher(deps: CurrencyRefresherDeps): () => void {
  const timers = deps.timers ?? realTimers;
  const interval = timers.setInterval(() => {
    if (deps.pageVisible()) deps.refresh();
  }, profileInterval(deps.profile, CURRENCY_REFRESH_MS));
  return () => timers.clearInterval(interval);
}
