import { ApiConnectionError, isNetworkTypeFailure } from '../api/errors';
import type { OfflineStore } from '../offline/offlineStore';
import { isObject } from '../../domain/shared/json';
import type { OfflineCache } from '../offline/cache';
import { newLocalId } from '../offline/record';
import { MONEY_ACTIONS } from '../sync/queueRules';
import type { SyncStatusStore } from '../sync/syncStatusStore';
import { remoteCall, type Reachability } from './reachability';

// The one way screens reach shop data. Each call decides whether to answer from the backend,
// from the offline copy, or by recording the operation locally and sending it later.

export interface ReadOptions {
  forceRemote?: boolean;
  preferCache?: boolean;
  revalidate?: boolean;
  timeoutMs?: number;
}

export interface ReadSpec<T> {
  remote(): Promise<T>;
  // Takes the answer into the copy.
  write(cache: OfflineCache, value: T): void;
  // The copy's answer, or null when it has none.
  read(cache: OfflineCache): T | null;
}

export interface WriteSpec<T> {
  remote(args: unknown[]): Promise<T>;
  // Applies the operation to the copy as the backend would and returns the record a screen
  // expects, with local ids. Throws with a clear text when the copy cannot do it offline.
  local(cache: OfflineCache, args: unknown[], makeId: (kind: string) => string): T;
  // The arguments to queue, from the local result (for example with its local id filled in).
  queueArgs?(result: T, args: unknown[]): unknown[];
  // Takes the backend's answer into the copy.
  post?(cache: OfflineCache, result: T, args: unknown[]): void;
  requireRemote?: boolean;
  offlineFirst?: boolean;
}

export interface DataServiceDeps {
  store: OfflineStore;
  reach: Reachability;
  status: SyncStatusStore;
  // A browser till queues money operations only when the shop enabled offline mode.
  runtime: 'desktop' | 'browser';
  offlineModeEnabled(): boolean;
  // Operations the signed-in employee may only do online (their approval rules say so).
  needsApproval?(action: string): boolean;
  scheduleFlush(delayMs: number): void;
  now?: () => number;
}

// Whether a cached value is worth answering with while online.
export function hasContent(value: unknown): boolean {
  if (Array.isArray(value)) return value.length > 0;
  if (!isObject(value)) return true;
  if (Array.isArray(value.products)) return value.products.length > 0 || (typeof value.total === 'number' && value.total > 0);
  if ('categories' in value || 'balances' in value) {
    const size = (list: unknown) => (Array.isArray(list) ? list.length : 0);
    return size(value.categories) > 0 || size(value.balances) > 0;
  }
  if (Array.isArray(value.branches)) return value.branches.length > 0;
  if (Array.isArray(value.registers)) return value.registers.length > 0;
  return true;
}

export function isUsableCache(value: unknown, offline: boolean): boolean {
  return value !== null && value !== undefined && (offline || hasContent(value));
}

const copy = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));

export function createDataService(deps: DataServiceDeps) {
  const now = deps.now ?? Date.now;
  const makeId = (kind: string) => newLocalId(kind, now());

  const readCache = async <T>(spec: ReadSpec<T>): Promise<T | null> => spec.read((await deps.store.current()).cache);

  const writeCache = async <T>(spec: ReadSpec<T>, value: T) => {
    // Into the record as it is now, so a slow answer does not undo newer local changes.
    await deps.store.update((record) => spec.write(record.cache, value));
  };

  // While the copy is being reloaded every read goes to the backend.
  let reloading = 0;

  async function read<T>(spec: ReadSpec<T>, given: ReadOptions = {}): Promise<T> {
    const options: ReadOptions = reloading > 0 ? { ...given, forceRemote: true, preferCache: false } : given;
    const offline = deps.reach.isOffline();
    let cached: T | null = null;
    let readerFailure: unknown = null;
    if (!(options.forceRemote && !offline)) {
      try {
        cached = await readCache(spec);
      } catch (error) {
        readerFailure = error;
      }
    }
    if (isUsableCache(cached, offline) && (offline || (options.preferCache && !options.forceRemote))) {
      deps.scheduleFlush(800);
      if (!offline && (options.revalidate || options.preferCache)) {
        void remoteCall(deps.reach, () => spec.remote(), { timeoutMs: options.timeoutMs })
          .then((value) => writeCache(spec, value))
          .catch(() => undefined);
      }
      return copy(cached as T);
    }
    if (offline && readerFailure !== null) {
      throw new ApiConnectionError(undefined, { cause: readerFailure });
    }
    try {
      const value = await remoteCall(deps.reach, () => spec.remote(), { forceRemote: options.forceRemote, timeoutMs: options.timeoutMs });
      await writeCache(spec, value);
      deps.status.getState().markSynced();
      return value;
    } catch (error) {
      if (!isNetworkTypeFailure(error)) throw error;
      const fallback = await readCache(spec).catch(() => null);
      if (fallback === null || fallback === undefined) throw error;
      deps.scheduleFlush(2500);
      return copy(fallback);
    }
  }

  async function queueLocally<T>(action: string, args: unknown[], spec: WriteSpec<T>, flushDelay: number): Promise<T> {
    const result = await deps.store.update((record) => {
      const local = spec.local(record.cache, args, makeId);
      record.queue.push({
        id: makeId('op'),
        action,
        args: copy(spec.queueArgs ? spec.queueArgs(local, args) : args),
        createdAt: new Date(now()).toISOString(),
      });
      return local;
    });
    const { queue, failedQueue, failedArchive } = await deps.store.current();
    deps.status.getState().setQueueMeta({ pending: queue.length, failed: failedQueue.length + failedArchive.length });
    deps.scheduleFlush(flushDelay);
    return copy(result);
  }

  async function write<T>(action: string, args: unknown[], spec: WriteSpec<T>): Promise<T> {
    const remoteOnly =
      spec.requireRemote ||
      (deps.needsApproval?.(action) ?? false) ||
      (deps.runtime === 'browser' && !deps.offlineModeEnabled() && MONEY_ACTIONS.has(action));
    const applyPost = async (result: T) => {
      if (spec.post) await deps.store.update((record) => spec.post?.(record.cache, result, args));
    };
    if (remoteOnly) {
      const result = await remoteCall(deps.reach, () => spec.remote(args), { forceRemote: true, approvalAware: true });
      await applyPost(result);
      return result;
    }
    if (spec.offlineFirst || deps.reach.isOffline()) {
      return queueLocally(action, args, spec, spec.offlineFirst ? 150 : 1500);
    }
    try {
      const result = await remoteCall(deps.reach, () => spec.remote(args), { approvalAware: true });
      await applyPost(result);
      return result;
    } catch (error) {
      if (!isNetworkTypeFailure(error)) throw error;
      return queueLocally(action, args, spec, 2500);
    }
  }

  // Calls the backend directly, for operations without offline meaning.
  const pass = <T>(work: () => Promise<T>, timeoutMs?: number) => remoteCall(deps.reach, work, { timeoutMs });

  // Runs a reload of the copy: reads inside go to the backend, and a backend that turned out to
  // be away fails the reload.
  async function reload(work: () => Promise<void>): Promise<void> {
    reloading += 1;
    try {
      await work();
    } finally {
      reloading -= 1;
    }
    if (deps.reach.isOffline()) throw new ApiConnectionError();
  }

  return { read, write, pass, reload, makeId };
}

export type DataService = ReturnType<typeof createDataService>;
