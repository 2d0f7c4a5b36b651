import type { QueryKeyName } from './eventKeys';
import type { StaleMode } from './realtimeService';
import { realTimers } from '../timers';

const CATALOG_KEYS: ReadonlySet<QueryKeyName> = new Set(['products', 'components', 'product-categories']);

// How long collected keys wait before they are refetched together.
export function staleDelayMs(keys: ReadonlySet<QueryKeyName>, urgent: boolean): number {
  const catalog = [...keys].some((key) => CATALOG_KEYS.has(key));
  if (urgent && !catalog) return 250;
  return catalog ? 2_500 : 1_500;
}

export interface StaleMarkerDeps {
  // Refetches the shown data under these keys (inactive data is refetched when next shown).
  refetch(keys: readonly QueryKeyName[]): void;
  pageVisible(): boolean;
  timers?: { setTimeout: typeof setTimeout; clearTimeout: typeof clearTimeout };
}

// Collects keys from events and refetches them in one batch; a new batch restarts the wait, and
// nothing is refetched while the page is hidden.
export function createStaleMarker(deps: StaleMarkerDeps) {
  const timers = deps.timers ?? realTimers;
  const collected = new Set<QueryKeyName>();
  let urgent = false;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const fire = () => {
    timer = null;
    if (!deps.pageVisible() || collected.size === 0) return;
    const keys = [...collected];
    collected.clear();
    urgent = false;
    deps.refetch(keys);
  };

  return {
    mark(keys: readonly QueryKeyName[], mode: StaleMode) {
      if (mode === 'now') {
        if (deps.pageVisible()) deps.refetch(keys);
        else keys.forEach((key) => collected.add(key));
        return;
      }
      keys.forEach((key) => collected.add(key));
      if (timer !== null) timers.clearTimeout(timer);
      urgent = urgent || mode === 'urgent';
      timer = timers.setTimeout(fire, mode === 'soon' ? 250 : staleDelayMs(collected, urgent));
    },
    // The page became visible: what was collected is refetched at once.
    pageShown() {
      if (timer !== null) timers.clearTimeout(timer);
      fire();
    },
    stop() {
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
      collected.clear();
    },
  };
}
