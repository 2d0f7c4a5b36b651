import { normalisePayments, type NormalisablePayment } from '../../domain/checkout/paymentNormalisation';
import { ApiHttpError, isNetworkTypeFailure } from '../api/errors';
import type { Reachability } from '../data/reachability';
import type { OfflineStore } from '../offline/offlineStore';
import { isObject } from '../../domain/shared/json';
import { isLocalId, type OfflineRecord, type QueuedOperation } from '../offline/record';
import { collectIds, createdLocalId, learnIds, mapIds } from './idMap';
import type { ActionSender } from './queueActions';
import { alreadyDone, closesServerShift, isResolvedFailure, limitFailedQueue, selectRetries } from './queueRules';
import type { SyncStatusStore } from './syncStatusStore';

export const PRESENCE_WAIT_MESSAGE = 'Ожидаем подтверждение рабочей сети магазина';
const PRESENCE_CODES = new Set(['MOBILE_NETWORK_MISMATCH', 'MOBILE_NETWORK_PRESENCE_EXPIRED']);

export interface FlushDeps {
  store: OfflineStore;
  reach: Reachability;
  status: SyncStatusStore;
  send: ActionSender;
  // Reloads the whole copy from the backend; a network-type failure is raised.
  refreshAll(): Promise<void>;
  // Reloads what the sent actions touched.
  refreshTouched(actions: ReadonlySet<string>): Promise<void>;
  now?: () => number;
}

export interface FlushOptions {
  forced?: boolean;
  // A forced flush that should not reload the copy afterwards (the full sync reloads it itself).
  refresh?: boolean;
}

export interface FlushResult {
  sent: number;
  failed: number;
  pending: number;
  offline: boolean;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function sumOfLines(items: unknown): number {
  if (!Array.isArray(items)) return 0;
  return items.reduce<number>((total, item) => total + (isObject(item) && typeof item.amount === 'number' ? item.amount : 0), 0);
}

// Sales and returns are prepared again at send time: a local shift id the server never learnt
// becomes the open shift's server id or is left out, and the payments are normalised by the same
// rule checkout uses.
export function prepareMoneyArgs(action: string, args: unknown[], record: OfflineRecord): unknown[] {
  if (action !== 'createSale' && action !== 'createReturn') return args;
  const index = action === 'createSale' ? 0 : 1;
  const body = args[index];
  if (!isObject(body)) return args;
  const prepared: Record<string, unknown> = { ...body };
  if (typeof prepared.shiftId === 'string' && isLocalId(prepared.shiftId) && prepared.shiftId.startsWith('local-')) {
    const shift = record.cache.shift;
    const openId = shift?.status === 'open' ? shift.id : undefined;
    if ((typeof openId === 'string' && !openId.startsWith('local-')) || typeof openId === 'number') {
      prepared.shiftId = String(openId);
    } else {
      delete prepared.shiftId;
    }
  }
  const total = action === 'createSale' ? Number(prepared.total ?? 0) : sumOfLines(prepared.items);
  if (Array.isArray(prepared.payments) && prepared.payments.length > 0 && total > 0) {
    prepared.payments = normalisePayments(prepared.payments as NormalisablePayment[], total);
  }
  const next = [...args];
  next[index] = prepared;
  return next;
}

function tried(operation: QueuedOperation, error: unknown, at: string): QueuedOperation {
  return { ...operation, attempts: (operation.attempts ?? 0) + 1, lastError: messageOf(error), lastTriedAt: at };
}

type Origin = 'queue' | 'failed' | 'archive';

function listOf(record: OfflineRecord, origin: Origin): QueuedOperation[] {
  return origin === 'queue' ? record.queue : origin === 'failed' ? record.failedQueue : record.failedArchive;
}

function removeFrom(record: OfflineRecord, origin: Origin, id: string): void {
  const list = listOf(record, origin);
  const index = list.findIndex((operation) => operation.id === id);
  if (index >= 0) list.splice(index, 1);
}

function replaceIn(record: OfflineRecord, origin: Origin, operation: QueuedOperation): void {
  const list = listOf(record, origin);
  const index = list.findIndex((entry) => entry.id === operation.id);
  if (index >= 0) list[index] = operation;
}

// Sends what the till recorded while the backend was away, in the order it happened.
export function createFlusher(deps: FlushDeps) {
  const now = deps.now ?? Date.now;
  let running: Promise<FlushResult> | null = null;

  const counters = (record: OfflineRecord) => ({
    pending: record.queue.length,
    failed: record.failedQueue.length + record.failedArchive.length,
  });

  const run = async (options: FlushOptions): Promise<FlushResult> => {
    const forced = options.forced ?? false;
    const record = await deps.store.current();
    if (deps.reach.isOffline()) {
      const { pending, failed } = counters(record);
      deps.status.getState().setQueueMeta({ pending, failed });
      deps.status.getState().setConnection('offline');
      return { sent: 0, failed, pending, offline: true };
    }

    await deps.store.update((draft) => {
      draft.failedQueue = draft.failedQueue.filter((operation) => !isResolvedFailure(operation, draft.idMap));
    });
    const retries: { operation: QueuedOperation; origin: Origin }[] = [
      ...(forced ? [...record.failedArchive].map((operation) => ({ operation, origin: 'archive' as const })) : []),
      ...selectRetries(record.failedQueue, forced, now()).map((operation) => ({ operation, origin: 'failed' as const })),
    ];
    const work = [...retries, ...record.queue.map((operation) => ({ operation, origin: 'queue' as const }))];

    if (work.length === 0) {
      if (forced) {
        deps.status.getState().setSyncing(true);
        try {
          if (options.refresh !== false) await deps.refreshAll();
          deps.status.getState().markSynced();
        } catch (error) {
          settleRefreshFailure(error);
        }
      }
      const { pending, failed } = counters(record);
      deps.status.getState().setQueueMeta({ pending, failed });
      return { sent: 0, failed, pending, offline: deps.reach.isOffline() };
    }

    deps.status.getState().setSyncing(true);
    const touched = new Set<string>();
    // Local ids still waiting for the operation that creates them on the server.
    const waitingIds = new Set<string>();
    for (const operation of [...record.failedArchive, ...record.failedQueue, ...record.queue]) {
      const created = createdLocalId(operation);
      if (created && record.idMap[created] === undefined) waitingIds.add(created);
    }
    let sent = 0;
    let stopped = false;
    let stopError: string | null = null;

    for (const { operation, origin } of work) {
      if (stopped) break;
      const own = createdLocalId(operation);
      const refs = collectIds(operation.args);
      if (own) refs.delete(own);
      // An operation on a record whose creation has not reached the server waits behind it: a
      // close behind its opening, a sale behind the shift it belongs to.
      if ([...refs].some((ref) => waitingIds.has(ref))) continue;

      const at = new Date(now()).toISOString();
      const args = prepareMoneyArgs(operation.action, mapIds(operation.args, record.idMap), record);
      try {
        const answer = await deps.send(operation.action, args);
        deps.reach.succeeded();
        await deps.store.update((draft) => {
          Object.assign(draft.idMap, learnIds(operation, answer));
          removeFrom(draft, origin, operation.id);
        });
        if (own) waitingIds.delete(own);
        touched.add(operation.action);
        sent += 1;
        continue;
      } catch (error) {
        if (isNetworkTypeFailure(error)) {
          deps.reach.failed(error);
          await deps.store.update((draft) => replaceIn(draft, origin, tried(operation, error, at)));
          stopped = true;
          break;
        }
        const failure = {
          status: error instanceof ApiHttpError ? error.status : undefined,
          code: error instanceof ApiHttpError ? error.code : undefined,
          message: messageOf(error),
        };
        if (failure.code && PRESENCE_CODES.has(failure.code)) {
          stopError = failure.message || PRESENCE_WAIT_MESSAGE;
          stopped = true;
          break;
        }
        const shift = record.cache.shift;
        const verdict = alreadyDone(operation, failure, {
          shiftClosedInCache: shift?.status === 'closed',
          closeCarriedServerId: closesServerShift(operation, record.idMap),
        });
        if (verdict !== 'not-done') {
          let learnt: Record<string, string> = {};
          if (verdict === 'done-relearn' || operation.action === 'openShift') {
            learnt = await deps.send(operation.action, args).then(
              (answer) => learnIds(operation, answer),
              () => ({}),
            );
          }
          await deps.store.update((draft) => {
            Object.assign(draft.idMap, learnt);
            removeFrom(draft, origin, operation.id);
          });
          if (own && learnt[own]) waitingIds.delete(own);
          touched.add(operation.action);
          continue;
        }
        if (operation.action === 'closeShift' && failure.status === 404 && !closesServerShift(operation, record.idMap)) {
          // Its opening has not reached the server: keep the close queued behind it.
          await deps.store.update((draft) => replaceIn(draft, origin, tried(operation, error, at)));
          continue;
        }
        await deps.store.update((draft) => {
          removeFrom(draft, origin, operation.id);
          draft.failedQueue.unshift(tried(operation, error, at));
        });
      }
    }

    await deps.store.update((draft) => {
      const { kept, overflow } = limitFailedQueue(draft.failedQueue);
      draft.failedQueue = kept;
      if (overflow.length > 0) draft.failedArchive.push(...overflow);
    });

    let offline = stopped && stopError === null;
    if (!stopped && record.queue.length === 0) {
      try {
        if (forced) {
          if (options.refresh !== false) await deps.refreshAll();
        } else if (touched.size > 0) {
          await deps.refreshTouched(touched);
        }
      } catch (error) {
        if (isNetworkTypeFailure(error)) offline = true;
      }
    }

    const { pending, failed } = counters(record);
    const state = deps.status.getState();
    state.setQueueMeta({ pending, failed, error: stopError ?? (failed > 0 ? record.failedQueue[0]?.lastError ?? null : null) });
    if (offline) {
      state.setConnection('offline');
      state.setSyncing(false);
    } else if (failed === 0 && stopError === null) {
      state.markSynced();
    } else {
      state.setSyncing(false);
      state.setConnection('online');
    }
    return { sent, failed, pending, offline };
  };

  const settleRefreshFailure = (error: unknown) => {
    if (isNetworkTypeFailure(error)) {
      deps.status.getState().setConnection('offline');
      deps.status.getState().setSyncing(false);
    } else {
      deps.status.getState().markSyncError(messageOf(error));
    }
  };

  return {
    flush(options: FlushOptions = {}): Promise<FlushResult> {
      if (running) return running;
      running = run(options).finally(() => {
        running = null;
      });
      return running;
    },
    isRunning: () => running !== null,
    // Resolves once no flush runs.
    async settled(): Promise<void> {
      while (running) await running.catch(() => undefined);
    },
  };
}

export type Flusher = ReturnType<typeof createFlusher>;
