import { createStore, type StoreApi } from 'zustand/vanilla';
import type { SafeStorage } from '../storage/keyValue';

export const SYNC_STATE_KEY = 'gardenbook-sync-state';
const SYNC_STATE_VERSION = 3;
export const SYNC_NOW_EVENT = 'gardenbook:sync-now';
const MAX_SCOPES = 64;

export type SyncConnection = 'offline' | 'online' | 'syncing';

export interface SyncStatusState {
  isSyncing: boolean;
  lastSyncedAt: string | null;
  pendingCount: number;
  failedCount: number;
  lastSyncError: string | null;
  connection: SyncConnection;
  lastSeq: number;
  activeCursorScope: string | null;
  cursorSeqByScope: Record<string, number>;
  // The offline copy could not be written (a full disk): shown until a write succeeds.
  storageError: string | null;
  setSyncing(syncing: boolean): void;
  setConnection(connection: SyncConnection): void;
  setQueueMeta(meta: { pending: number; failed: number; error?: string | null }): void;
  markSynced(at?: string): void;
  markSyncError(message: string): void;
  requestSync(options?: { silent?: boolean; force?: boolean }): void;
  setActiveScope(scope: string | null): void;
  setCursor(scope: string, seq: number): void;
  setStorageError(message: string | null): void;
}

export type SyncStatusStore = StoreApi<SyncStatusState>;

export function cursorSeq(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : 0;
}

function readPersisted(local: SafeStorage): Pick<SyncStatusState, 'lastSyncedAt' | 'lastSyncError' | 'cursorSeqByScope'> {
  const raw = local.readJson(SYNC_STATE_KEY);
  const wrapper = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const state = typeof wrapper.state === 'object' && wrapper.state !== null ? (wrapper.state as Record<string, unknown>) : {};
  const cursors: Record<string, number> = {};
  if (typeof state.cursorSeqByScope === 'object' && state.cursorSeqByScope !== null) {
    for (const [scope, seq] of Object.entries(state.cursorSeqByScope)) cursors[scope] = cursorSeq(seq);
  }
  return {
    lastSyncedAt: typeof state.lastSyncedAt === 'string' ? state.lastSyncedAt : null,
    lastSyncError: typeof state.lastSyncError === 'string' ? state.lastSyncError : null,
    cursorSeqByScope: cursors,
  };
}

export interface SyncStatusEnv {
  local: SafeStorage;
  // Where "gardenbook:sync-now" goes; the flush loop listens there.
  events?: Pick<EventTarget, 'dispatchEvent'> | null;
  now?: () => Date;
}

export function createSyncStatusStore(env: SyncStatusEnv): SyncStatusStore {
  const now = env.now ?? (() => new Date());
  const store = createStore<SyncStatusState>()((set, get) => ({
    isSyncing: false,
    pendingCount: 0,
    failedCount: 0,
    connection: 'offline',
    lastSeq: 0,
    activeCursorScope: null,
    storageError: null,
    ...readPersisted(env.local),
    setSyncing: (isSyncing) => set({ isSyncing }),
    setConnection: (connection) => set({ connection }),
    setQueueMeta: ({ pending, failed, error }) =>
      set(error === undefined ? { pendingCount: pending, failedCount: failed } : { pendingCount: pending, failedCount: failed, lastSyncError: error }),
    markSynced: (at) => set({ lastSyncedAt: at ?? now().toISOString(), lastSyncError: null, connection: 'online', isSyncing: false }),
    markSyncError: (message) => set({ lastSyncError: message, isSyncing: false }),
    requestSync({ silent = false, force = false } = {}) {
      if (!silent) set({ isSyncing: true, connection: 'syncing' });
      env.events?.dispatchEvent(new CustomEvent(SYNC_NOW_EVENT, { detail: { force } }));
    },
    setActiveScope: (scope) =>
      set({ activeCursorScope: scope, lastSeq: scope === null ? 0 : (get().cursorSeqByScope[scope] ?? 0) }),
    setCursor(scope, seq) {
      const next = { ...get().cursorSeqByScope };
      delete next[scope];
      next[scope] = cursorSeq(seq);
      const scopes = Object.keys(next);
      // Most recent last; the oldest scopes go first.
      for (const old of scopes.slice(0, Math.max(0, scopes.length - MAX_SCOPES))) delete next[old];
      set({ cursorSeqByScope: next, lastSeq: get().activeCursorScope === scope ? cursorSeq(seq) : get().lastSeq });
    },
    setStorageError: (storageError) => set({ storageError }),
  }));
  store.subscribe((state, previous) => {
    if (
      state.lastSyncedAt !== previous.lastSyncedAt ||
      state.lastSyncError !== previous.lastSyncError ||
      state.cursorSeqByScope !== previous.cursorSeqByScope
    ) {
      const { lastSyncedAt, lastSyncError, cursorSeqByScope } = state;
      env.local.writeJson(SYNC_STATE_KEY, { state: { lastSyncedAt, lastSyncError, cursorSeqByScope }, version: SYNC_STATE_VERSION });
    }
  });
  return store;
}
