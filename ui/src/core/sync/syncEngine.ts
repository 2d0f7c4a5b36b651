import { ApiConnectionError } from '../api/errors';
import { jsonBody, type RequestFn } from '../api/request';
import type { OfflineStore } from '../offline/offlineStore';
import type { Reachability } from '../data/reachability';
import type { Flusher } from './flush';
import { SYNC_NOW_EVENT, type SyncStatusStore } from './syncStatusStore';
import { realTimers } from '../timers';

const PERIODIC_FLUSH_MS = 60_000;
const START_FLUSH_MS = 2_000;

export interface SyncEngineDeps {
  flusher: Flusher;
  store: OfflineStore;
  status: SyncStatusStore;
  reach: Reachability;
  request: RequestFn;
  refreshAll(): Promise<void>;
  events: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
  timers?: { setTimeout: typeof setTimeout; clearTimeout: typeof clearTimeout; setInterval: typeof setInterval; clearInterval: typeof clearInterval };
}

// When the queue is sent: on "online", on request, every minute, shortly after start and after
// each local write.
export function createSyncEngine(deps: SyncEngineDeps) {
  const timers = deps.timers ?? realTimers;
  let scheduled: { timer: ReturnType<typeof setTimeout>; at: number; forced: boolean } | null = null;
  let stop: (() => void) | null = null;

  const flush = (forced = false) => deps.flusher.flush({ forced }).catch((error: unknown) => console.warn('Sync flush failed', error));

  const scheduleFlush = (delayMs: number, forced = false) => {
    const at = Date.now() + delayMs;
    if (scheduled && scheduled.at <= at && (scheduled.forced || !forced)) return;
    if (scheduled) timers.clearTimeout(scheduled.timer);
    scheduled = {
      at,
      forced,
      timer: timers.setTimeout(() => {
        const wasForced = scheduled?.forced ?? forced;
        scheduled = null;
        void flush(wasForced);
      }, delayMs),
    };
  };

  const refreshCounts = async () => {
    const record = await deps.store.current();
    deps.status.getState().setQueueMeta({ pending: record.queue.length, failed: record.failedQueue.length + record.failedArchive.length });
    return record;
  };

  return {
    scheduleFlush,
    flush,
    start() {
      if (stop) return;
      const onOnline = () => void flush(true);
      const onSyncNow = (event: Event) => void flush(Boolean((event as CustomEvent<{ force?: boolean }>).detail?.force));
      const onPageHide = () => void deps.store.flushPendingWrite();
      deps.events?.addEventListener('online', onOnline);
      deps.events?.addEventListener(SYNC_NOW_EVENT, onSyncNow);
      deps.events?.addEventListener('pagehide', onPageHide);
      const periodic = timers.setInterval(() => void flush(false), PERIODIC_FLUSH_MS);
      void refreshCounts().then((record) => {
        if (record.queue.length > 0 || record.failedQueue.length > 0) scheduleFlush(START_FLUSH_MS, true);
      });
      stop = () => {
        deps.events?.removeEventListener('online', onOnline);
        deps.events?.removeEventListener(SYNC_NOW_EVENT, onSyncNow);
        deps.events?.removeEventListener('pagehide', onPageHide);
        timers.clearInterval(periodic);
        if (scheduled) timers.clearTimeout(scheduled.timer);
        scheduled = null;
      };
    },
    stop() {
      stop?.();
      stop = null;
    },
    // Sends everything, asks the back office to announce a full sync, and reloads the copy.
    async runFullSync(sourceClientId: string): Promise<{ pending: number; failed: number }> {
      if (deps.reach.browserOffline()) throw new ApiConnectionError();
      deps.reach.closeWindow();
      await deps.flusher.settled();
      deps.status.getState().setSyncing(true);
      deps.status.getState().setConnection('syncing');
      try {
        await deps.flusher.flush({ forced: true, refresh: false });
        if (deps.reach.isOffline()) throw new ApiConnectionError();
        await deps.request('/sync/force', jsonBody({ sourceClientId }));
        await deps.refreshAll();
        deps.status.getState().markSynced();
      } catch (error) {
        deps.status.getState().setSyncing(false);
        deps.status.getState().setConnection(deps.reach.isOffline() ? 'offline' : 'online');
        throw error;
      }
      const record = await refreshCounts();
      return { pending: record.queue.length, failed: record.failedQueue.length + record.failedArchive.length };
    },
  };
}

export type SyncEngine = ReturnType<typeof createSyncEngine>;
