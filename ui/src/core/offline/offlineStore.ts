import type { OfflineRecordIO } from '../auth/offlinePin/proofStore';
import type { SafeStorage } from '../storage/keyValue';
import { isResolvedFailure } from '../sync/queueRules';
import { isObject } from '../../domain/shared/json';
import { takeSignIn } from './cache';
import { normaliseRecord, renumberSales, storedRecord, type OfflineRecord } from './record';
import { realTimers } from '../timers';

export const LEGACY_OFFLINE_KEY = 'gardenbook:offline-data';
export const DELAYED_WRITE_MS = 1500;
export const WRITE_RETRY_MS = 5000;
export const STORAGE_FAILURE_MESSAGE = 'Не удалось сохранить офлайн-данные на устройстве. Освободите место на диске — касса повторит запись.';

export interface OfflineStoreDeps {
  // The host's offline_data_* on the desktop; null in a browser.
  host: OfflineRecordIO | null;
  // The page's database ("offline-data").
  database: OfflineRecordIO;
  local: SafeStorage;
  // The backend's address, for the product images of a copy loaded from storage.
  backendUrl?: () => string;
  // A write failed (message) or succeeded again (null).
  onStorageError?: (message: string | null) => void;
  now?: () => Date;
  timers?: { setTimeout: typeof setTimeout; clearTimeout: typeof clearTimeout };
}

export interface OfflineStore {
  load(): Promise<OfflineRecord>;
  // The loaded record; changes go through update().
  current(): Promise<OfflineRecord>;
  // Applies a change and saves by the rule: at once when the queues are involved, otherwise
  // coalesced with later changes.
  update<T>(change: (record: OfflineRecord) => T): Promise<T>;
  // Performs a pending delayed write now (page unload).
  flushPendingWrite(): Promise<void>;
  // Resolves when every write started so far has reached storage or failed.
  idle(): Promise<void>;
  // The record seen as a whole value, for the PIN proof store that edits the cache part.
  asRecordIO(): OfflineRecordIO;
}

function queuesSignature(record: OfflineRecord): string {
  return JSON.stringify([record.queue, record.failedQueue, record.failedArchive]);
}

export function createOfflineStore(deps: OfflineStoreDeps): OfflineStore {
  const now = deps.now ?? (() => new Date());
  const timers = deps.timers ?? realTimers;
  let loading: Promise<OfflineRecord> | null = null;
  let record: OfflineRecord | null = null;
  let writtenQueues = '';
  let chain: Promise<void> = Promise.resolve();
  let delayed: ReturnType<typeof setTimeout> | null = null;
  let retry: ReturnType<typeof setTimeout> | null = null;
  let failing = false;
  const target = deps.host ?? deps.database;

  const readFirst = async (): Promise<unknown> => {
    if (deps.host) {
      const fromHost = await deps.host.read().catch(() => null);
      if (fromHost) return fromHost;
    }
    const fromDatabase = await deps.database.read().catch(() => null);
    if (fromDatabase) return fromDatabase;
    const legacy = deps.local.readJson(LEGACY_OFFLINE_KEY);
    if (legacy) {
      await deps.database.write(legacy).then(() => deps.local.remove(LEGACY_OFFLINE_KEY)).catch(() => undefined);
    }
    return legacy;
  };

  const writeNow = (): Promise<void> => {
    if (delayed !== null) {
      timers.clearTimeout(delayed);
      delayed = null;
    }
    const next = chain.then(async () => {
      if (!record) return;
      // The text is made at write time so a queued write carries the newest record.
      const snapshot = storedRecord(record) as OfflineRecord;
      try {
        await target.write(snapshot);
        writtenQueues = queuesSignature(snapshot);
        if (failing) {
          failing = false;
          deps.onStorageError?.(null);
        }
      } catch (error) {
        console.warn('Offline data write failed; retrying', error);
        if (!failing) {
          failing = true;
          deps.onStorageError?.(STORAGE_FAILURE_MESSAGE);
        }
        if (retry === null) {
          retry = timers.setTimeout(() => {
            retry = null;
            void writeNow();
          }, WRITE_RETRY_MS);
        }
      }
    });
    chain = next;
    return next;
  };

  const save = (): Promise<void> => {
    if (!record) return Promise.resolve();
    record.updatedAt = now().toISOString();
    const queuesBusy = record.queue.length > 0 || record.failedQueue.length > 0 || record.failedArchive.length > 0;
    if (queuesBusy || queuesSignature(record) !== writtenQueues) {
      return writeNow();
    }
    if (delayed === null) {
      delayed = timers.setTimeout(() => {
        delayed = null;
        void writeNow();
      }, DELAYED_WRITE_MS);
    }
    return Promise.resolve();
  };

  const load = () => {
    loading ??= (async () => {
      const raw = await readFirst();
      const loaded = normaliseRecord(raw, now().toISOString(), { backendUrl: deps.backendUrl?.() ?? '' });
      let changed = false;
      const sales = renumberSales(loaded.cache.sales);
      if (sales) {
        loaded.cache.sales = sales;
        changed = true;
      }
      const failed = loaded.failedQueue.filter((operation) => !isResolvedFailure(operation, loaded.idMap));
      if (failed.length !== loaded.failedQueue.length) {
        loaded.failedQueue = failed;
        changed = true;
      }
      record = loaded;
      writtenQueues = changed ? '' : queuesSignature(loaded);
      if (changed) await writeNow();
      return loaded;
    })();
    return loading;
  };

  return {
    load,
    current: load,
    async update(change) {
      const loaded = await load();
      const result = change(loaded);
      await save();
      return result;
    },
    async flushPendingWrite() {
      if (delayed !== null) await writeNow();
    },
    idle: () => chain,
    asRecordIO: () => ({
      read: async () => storedRecord(await load()),
      // Only the sign-in's own fields are taken back: the rest of what the caller read may be
      // older than the copy by now.
      async write(value) {
        const loaded = await load();
        const cache = isObject(value) ? value.cache : undefined;
        if (!isObject(cache)) return;
        takeSignIn(loaded.cache, cache);
        await writeNow();
      },
    }),
  };
}
