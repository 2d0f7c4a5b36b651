import type { SyncStatusStore } from '../sync/syncStatusStore';
import {
  ALL_KEYS,
  isTelegramCommerceOrder,
  keysForBatch,
  keysForEvent,
  SESSION_KEYS,
  URGENT_EVENTS,
  type QueryKeyName,
  type SyncEventEnvelope,
} from './eventKeys';
import type { SyncApi } from './syncApi';
import { realTimers } from '../timers';

// The realtime connection of a signed-in till: pushed events and the catch-up through the pull
// endpoint run in one chain, advance the cursor of this till's scope and mark cached data stale.

export interface SocketLike {
  on(event: string, listener: (...args: unknown[]) => void): unknown;
  timeout(ms: number): { emit(event: string, payload: unknown, ack: (error: unknown) => void): unknown };
  disconnect(): unknown;
  // The transport underneath; closing it makes the library reconnect.
  io: { engine?: { close(): void } | undefined };
}

export interface SocketOptions {
  path: string;
  transports: string[];
  tryAllTransports: boolean;
  upgrade: boolean;
  rememberUpgrade: boolean;
  timeout: number;
  reconnection: boolean;
  reconnectionAttempts: number;
  reconnectionDelay: number;
  reconnectionDelayMax: number;
  randomizationFactor: number;
  auth: Record<string, string>;
  query: Record<string, string>;
}

export type StaleMode = 'now' | 'urgent' | 'normal' | 'soon';

export interface RealtimeSession {
  // Host root of the API base (the base without its "/api").
  socketUrl: string;
  token: string;
  organizationId: string;
  branchId: string;
  registerId: string;
  userId: string;
  deviceId: string;
  scope: string;
}

export interface RealtimeDeps {
  api: Pick<SyncApi, 'getSyncStatus' | 'pullSyncEvents' | 'updateSyncCursor'>;
  status: SyncStatusStore;
  clientId: string;
  connect(url: string, options: SocketOptions): SocketLike;
  autoSync(): boolean;
  markStale(keys: readonly QueryKeyName[], mode: StaleMode): void;
  showNewDataNotice(): void;
  // The session, its settings and the branch list again; after user, register and settings changes.
  refreshLogin(): void;
  // A "settings:changed" that carries what changed; false when it did not.
  applySettings(payload: Record<string, unknown>): boolean;
  requestSync(options: { silent: boolean; force: boolean }): void;
  hasQueuedOperations(): boolean;
  emitWindowEvent(name: string): void;
  timers?: {
    setTimeout: typeof setTimeout;
    clearTimeout: typeof clearTimeout;
    setInterval: typeof setInterval;
    clearInterval: typeof clearInterval;
  };
  pageVisible?(): boolean;
  browserOnline?(): boolean;
}

export const PING_INTERVAL_MS = 20_000;
export const PING_ACK_TIMEOUT_MS = 5_000;
export const CATCH_UP_INTERVAL_MS = 5_000;
const MAX_PING_FAILURES = 3;
const REMEMBERED_SEQS = 2_000;

export function socketOptions(session: RealtimeSession, clientId: string): SocketOptions {
  return {
    path: '/socket.io/',
    transports: ['websocket', 'polling'],
    // Without it a refused WebSocket is retried for ever instead of falling back to polling.
    tryAllTransports: true,
    upgrade: true,
    rememberUpgrade: true,
    timeout: 12_000,
    reconnection: true,
    reconnectionAttempts: Infinity,
    reconnectionDelay: 500,
    reconnectionDelayMax: 10_000,
    randomizationFactor: 0.5,
    auth: { storeId: session.branchId, registerId: session.registerId, userId: session.userId, clientId, token: session.token },
    query: { storeId: session.branchId, registerId: session.registerId, userId: session.userId },
  };
}

export function restartDelayMs(failedStarts: number): number {
  return Math.min(30_000, 1_000 * 2 ** Math.min(failedStarts, 5));
}

export function createRealtimeService(deps: RealtimeDeps, session: RealtimeSession) {
  const timers = deps.timers ?? realTimers;
  const visible = () => deps.pageVisible?.() ?? true;
  const online = () => deps.browserOnline?.() ?? true;
  const status = () => deps.status.getState();
  let chain: Promise<void> = Promise.resolve();
  let socket: SocketLike | null = null;
  let stopped = false;
  let failedStarts = 0;
  let pingFailures = 0;
  const seen: number[] = [];
  const seenSet = new Set<number>();
  const intervals: ReturnType<typeof setInterval>[] = [];
  let restartTimer: ReturnType<typeof setTimeout> | null = null;
  let catchUpRunning = false;

  const lastSeq = () => status().cursorSeqByScope[session.scope] ?? 0;
  const remember = (seq: number) => {
    if (seq <= 0 || seenSet.has(seq)) return;
    seen.push(seq);
    seenSet.add(seq);
    if (seen.length > REMEMBERED_SEQS) seenSet.delete(seen.shift() as number);
  };
  const advance = (seq: number) => {
    status().setCursor(session.scope, seq);
    deps.api.updateSyncCursor(deps.clientId, session.branchId, seq).catch(() => undefined);
  };

  const enqueue = (work: () => Promise<void>): Promise<void> => {
    const next = chain.then(work).catch((error: unknown) => {
      console.warn('Realtime work item failed', error);
      status().setConnection('offline');
    });
    chain = next;
    return next;
  };

  const catchUp = async (refreshOrders: boolean) => {
    const latest = await deps.api.getSyncStatus();
    let seq = lastSeq();
    if (refreshOrders) deps.markStale(['orders'], 'now');
    if (seq <= 0 || seq > latest) {
      // First run, or a server that was reset: everything may have changed.
      if (deps.autoSync()) {
        deps.markStale(ALL_KEYS, 'normal');
      } else {
        deps.markStale(['orders'], 'now');
        deps.showNewDataNotice();
      }
      advance(latest);
      status().setConnection('online');
      return;
    }
    while (seq < latest) {
      const page = await deps.api.pullSyncEvents(seq, session.branchId);
      const foreign = page.events.filter((event) => !(event.sourceClientId === deps.clientId && event.event !== 'sync:force'));
      page.events.forEach((event) => remember(event.seq));
      if (foreign.some(isTelegramCommerceOrder)) deps.markStale(['orders'], 'now');
      if (foreign.length > 0) {
        if (deps.autoSync()) {
          const keys = keysForBatch(foreign);
          deps.markStale(keys.length > 0 ? keys : ALL_KEYS, 'normal');
        } else if (foreign.some((event) => !isTelegramCommerceOrder(event))) {
          deps.showNewDataNotice();
        }
      }
      const reached = Math.max(seq, page.lastSeq);
      if (!page.hasMore) {
        seq = Math.max(reached, latest);
        break;
      }
      if (reached === seq) break;
      seq = reached;
    }
    advance(seq);
    status().setConnection('online');
  };

  const runCatchUp = (refreshOrders = false) => {
    if (catchUpRunning) return chain;
    catchUpRunning = true;
    return enqueue(async () => {
      try {
        await catchUp(refreshOrders);
      } finally {
        catchUpRunning = false;
      }
    });
  };

  const handleEvent = async (event: SyncEventEnvelope) => {
    if (event.event === 'sync:event' || event.event === 'realtime:ready') return;
    const seq = event.seq;
    if (seq > 0 && seenSet.has(seq)) return;
    if (seq > 0 && seq <= lastSeq()) return;
    if (seq > lastSeq() + 1) {
      await catchUp(false);
      if (seq <= lastSeq()) return;
    }
    remember(seq);
    const own = event.sourceClientId === deps.clientId && event.event !== 'sync:force';
    if (!own) applyEvent(event);
    if (seq > 0) advance(seq);
  };

  const applyEvent = (event: SyncEventEnvelope) => {
    const payload = event.payload ?? {};
    switch (event.event) {
      case 'settings:changed':
        if (!deps.applySettings(payload)) deps.refreshLogin();
        if (deps.autoSync()) deps.markStale(SESSION_KEYS, 'now');
        else deps.showNewDataNotice();
        return;
      case 'register:changed':
      case 'user:updated':
        deps.markStale(SESSION_KEYS, 'now');
        deps.refreshLogin();
        return;
      case 'sync:force':
        deps.markStale(ALL_KEYS, 'soon');
        deps.requestSync({ silent: true, force: true });
        return;
    }
    if (isTelegramCommerceOrder(event)) {
      deps.markStale(['orders'], 'soon');
      return;
    }
    if (event.event.startsWith('telegram-request:')) {
      deps.markStale(['telegram-requests'], 'normal');
      return;
    }
    if (deps.autoSync()) deps.markStale(keysForEvent(event), URGENT_EVENTS.has(event.event) ? 'urgent' : 'normal');
    else deps.showNewDataNotice();
  };

  const ping = () => {
    if (!socket) return;
    socket.timeout(PING_ACK_TIMEOUT_MS).emit('realtime:ping', { clientId: deps.clientId }, (error: unknown) => {
      if (!error) {
        pingFailures = 0;
        return;
      }
      pingFailures += 1;
      if (pingFailures >= MAX_PING_FAILURES) {
        pingFailures = 0;
        socket?.io.engine?.close();
      }
    });
  };

  const open = () => {
    if (stopped) return;
    try {
      socket = deps.connect(session.socketUrl, socketOptions(session, deps.clientId));
    } catch (error) {
      console.warn('Realtime connection could not start', error);
      status().setConnection('offline');
      restartTimer = timers.setTimeout(open, restartDelayMs(failedStarts++));
      return;
    }
    failedStarts = 0;
    socket.on('connect', () => {
      pingFailures = 0;
      status().setConnection('online');
      void runCatchUp(true);
      if (deps.hasQueuedOperations()) deps.requestSync({ silent: true, force: false });
    });
    socket.on('disconnect', () => status().setConnection('offline'));
    socket.on('connect_error', () => status().setConnection('offline'));
    socket.on('sync:event', (payload: unknown) => {
      if (typeof payload !== 'object' || payload === null || typeof (payload as SyncEventEnvelope).event !== 'string') return;
      const event = payload as SyncEventEnvelope;
      void enqueue(() => handleEvent({ ...event, seq: typeof event.seq === 'number' && event.seq > 0 ? Math.floor(event.seq) : 0 }));
    });
    socket.on('pos:commands:available', () => deps.emitWindowEvent('gardenbook:pos-command-available'));
    socket.on('print-job:available', () => deps.emitWindowEvent('gardenbook:print-job-available'));
  };

  return {
    start() {
      status().setActiveScope(session.scope);
      const poll = () => {
        if (visible() && online()) void runCatchUp(false);
      };
      intervals.push(timers.setInterval(poll, CATCH_UP_INTERVAL_MS));
      intervals.push(timers.setInterval(ping, PING_INTERVAL_MS));
      open();
      return poll;
    },
    stop() {
      stopped = true;
      intervals.splice(0).forEach((interval) => timers.clearInterval(interval));
      if (restartTimer !== null) timers.clearTimeout(restartTimer);
      socket?.disconnect();
      socket = null;
      status().setConnection('offline');
    },
    catchUp: (refreshOrders = false) => runCatchUp(refreshOrders),
    // Resolves when the work queued so far has run.
    idle: () => chain,
  };
}

export type RealtimeService = ReturnType<typeof createRealtimeService>;

// The host root the realtime channel lives at: the API base without its "/api".
export function socketRootOf(apiBase: string): string {
  return apiBase.replace(/\/+$/, '').replace(/\/api$/i, '');
}
