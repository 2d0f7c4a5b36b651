import { describe, expect, it, vi } from 'vitest';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { createSyncStatusStore } from '../sync/syncStatusStore';
import type { QueryKeyName, SyncEventEnvelope } from './eventKeys';
import { createNewDataNotice } from './newDataNotice';
import { createRealtimeService, restartDelayMs, socketRootOf, type RealtimeSession, type SocketLike } from './realtimeService';

const SCOPE = 'v1:7:1:3:d1:me';
const session: RealtimeSession = {
  socketUrl: 'http://127.0.0.1:5182',
  token: 't',
  organizationId: '7',
  branchId: '1',
  registerId: '3',
  userId: '9',
  deviceId: 'd1',
  scope: SCOPE,
};

// A branch's event log as the backend keeps it, paged like /pos/sync/pull.
function eventLog(events: SyncEventEnvelope[], pageSize: number) {
  const pulls: number[] = [];
  return {
    pulls,
    getSyncStatus: vi.fn(async () => events.at(-1)?.seq ?? 0),
    pullSyncEvents: vi.fn(async (since: number, _branchId: string) => {
      pulls.push(since);
      const after = events.filter((entry) => entry.seq > since);
      const page = after.slice(0, pageSize);
      return { events: page, lastSeq: page.at(-1)?.seq ?? since, hasMore: after.length > pageSize };
    }),
    updateSyncCursor: vi.fn(async (_clientId: string, _branchId: string, _seq: number) => undefined),
  };
}

function fakeSocket() {
  const listeners = new Map<string, ((...args: unknown[]) => void)[]>();
  const acks: ((error: unknown) => void)[] = [];
  const socket: SocketLike & { fire(event: string, ...args: unknown[]): void; acks: typeof acks; closed: number } = {
    closed: 0,
    acks,
    on(event, listener) {
      listeners.set(event, [...(listeners.get(event) ?? []), listener]);
      return socket;
    },
    timeout: () => ({ emit: (_event, _payload, ack) => void acks.push(ack) }),
    disconnect: () => undefined,
    io: { engine: { close: () => void (socket.closed += 1) } },
    fire: (event, ...args) => listeners.get(event)?.forEach((listener) => listener(...args)),
  };
  return socket;
}

function setup(events: SyncEventEnvelope[], options: { stored?: number; autoSync?: boolean; pageSize?: number } = {}) {
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  if (options.stored !== undefined) status.getState().setCursor(SCOPE, options.stored);
  const api = eventLog(events, options.pageSize ?? 100);
  const socket = fakeSocket();
  const stale: { keys: readonly QueryKeyName[]; mode: string }[] = [];
  const deps = {
    api,
    status,
    clientId: 'me',
    connect: vi.fn(() => socket),
    autoSync: () => options.autoSync ?? true,
    markStale: (keys: readonly QueryKeyName[], mode: string) => void stale.push({ keys, mode }),
    showNewDataNotice: vi.fn(),
    refreshLogin: vi.fn(),
    applySettings: vi.fn(() => false),
    requestSync: vi.fn(),
    hasQueuedOperations: () => false,
    emitWindowEvent: vi.fn(),
  };
  const service = createRealtimeService(deps, session);
  service.start();
  return { service, socket, status, api, stale, deps, cursor: () => status.getState().cursorSeqByScope[SCOPE] };
}

const event = (seq: number, name = 'catalog:changed', extra: Partial<SyncEventEnvelope> = {}): SyncEventEnvelope => ({
  seq,
  event: name,
  module: 'catalog',
  ...extra,
});

describe('realtime catch-up', () => {
  it('pulls everything missed since the stored sequence, page by page, on connect', async () => {
    const log = Array.from({ length: 250 }, (_, index) => event(101 + index));
    const { socket, api, cursor, status, stale } = setup(log, { stored: 100 });
    socket.fire('connect');
    await vi.waitFor(() => expect(cursor()).toBe(350));
    expect(api.pulls).toEqual([100, 200, 300]);
    expect(status.getState().connection).toBe('online');
    expect(stale.filter((entry) => entry.mode === 'normal').every((entry) => entry.keys.includes('products'))).toBe(true);
  });

  it('treats a first run or a reset server as "everything changed" and jumps to its sequence', async () => {
    const { service, cursor, stale, api } = setup([event(1), event(2)], { stored: 900 });
    await service.catchUp();
    expect(cursor()).toBe(2);
    expect(api.pulls).toEqual([]);
    expect(stale.at(-1)?.keys).toContain('customers');
  });

  it('catches up first when a pushed event skips sequences, and handles each missed event once, in order', async () => {
    const log = [event(101, 'order:created', { module: 'orders' }), event(102), event(103), event(104), event(105)];
    const { socket, api, cursor, stale } = setup(log, { stored: 100 });
    socket.fire('sync:event', log[4]);
    // The same events arriving again, pushed late, change nothing.
    socket.fire('sync:event', log[0]);
    socket.fire('sync:event', log[4]);
    await vi.waitFor(() => expect(cursor()).toBe(105));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(api.pulls).toEqual([100]);
    expect(api.updateSyncCursor.mock.calls.map((call) => call[2])).toEqual([105]);
    expect(stale).toHaveLength(1);
  });

  it('advances the cursor without refreshing on the till\'s own change', async () => {
    const { socket, cursor, stale } = setup([], { stored: 10 });
    socket.fire('sync:event', event(11, 'sale:created', { module: 'sales', sourceClientId: 'me' }));
    await vi.waitFor(() => expect(cursor()).toBe(11));
    expect(stale).toEqual([]);
  });

  it.each([
    [event(11, 'stock:changed', { module: 'warehouse' }), 'urgent', ['products', 'components']],
    [event(11, 'sync:force', { module: null, sourceClientId: 'me' }), 'soon', null],
    [event(11, 'order:created', { module: 'orders', payload: { source: 'telegram_commerce' } }), 'soon', ['orders']],
    [event(11, 'user:updated', { module: 'users' }), 'now', null],
    [event(11, 'loyalty-card:created', { module: 'catalog' }), 'normal', ['products', 'product-categories', 'ready-bouquets', 'customers', 'price-lists', 'loyalty-rules', 'staff-leaderboard']],
  ])('marks %o stale as %s', async (pushed, mode, keys) => {
    const { socket, stale, cursor } = setup([], { stored: 10 });
    socket.fire('sync:event', pushed);
    await vi.waitFor(() => expect(cursor()).toBe(11));
    expect(stale[0]?.mode).toBe(mode);
    if (keys) expect(stale[0]?.keys).toEqual(keys);
  });

  it('shows the notice instead of refreshing when automatic sync is off', async () => {
    const { socket, stale, deps, cursor } = setup([], { stored: 10, autoSync: false });
    socket.fire('sync:event', event(11));
    await vi.waitFor(() => expect(cursor()).toBe(11));
    expect(stale).toEqual([]);
    expect(deps.showNewDataNotice).toHaveBeenCalledTimes(1);
  });

  it('keeps the cursor where it was when a pull fails, and reports offline', async () => {
    const { service, api, cursor, status } = setup([event(11), event(12)], { stored: 10 });
    api.pullSyncEvents.mockRejectedValueOnce(new Error('API недоступен'));
    await service.catchUp();
    expect(cursor()).toBe(10);
    expect(status.getState().connection).toBe('offline');
    await service.catchUp();
    expect(cursor()).toBe(12);
  });
});

describe('keep-alive and options', () => {
  it('closes the transport after three unanswered pings, and counts again after an answer', async () => {
    vi.useFakeTimers();
    try {
      const { socket } = setup([], { stored: 1 });
      await vi.advanceTimersByTimeAsync(20_000 * 2);
      socket.acks.splice(0).forEach((ack) => ack(new Error('operation has timed out')));
      await vi.advanceTimersByTimeAsync(20_000);
      socket.acks.splice(0).forEach((ack) => ack(null));
      await vi.advanceTimersByTimeAsync(20_000 * 2);
      socket.acks.splice(0).forEach((ack) => ack(new Error('operation has timed out')));
      expect(socket.closed).toBe(0);
      await vi.advanceTimersByTimeAsync(20_000);
      socket.acks.splice(0).forEach((ack) => ack(new Error('operation has timed out')));
      expect(socket.closed).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('connects WebSocket first with polling as a real fallback', () => {
    const { deps } = setup([]);
    expect(deps.connect).toHaveBeenCalledWith(
      'http://127.0.0.1:5182',
      expect.objectContaining({
        transports: ['websocket', 'polling'],
        tryAllTransports: true,
        auth: { storeId: '1', registerId: '3', userId: '9', clientId: 'me', token: 't' },
        reconnectionDelay: 500,
        reconnectionDelayMax: 10_000,
      }),
    );
    expect(socketRootOf('http://127.0.0.1:5182/api/')).toBe('http://127.0.0.1:5182');
    expect([0, 1, 4, 5, 9].map(restartDelayMs)).toEqual([1_000, 2_000, 16_000, 30_000, 30_000]);
  });

  it('shows the new-data notice at most once in 30 s', () => {
    let now = 0;
    const show = vi.fn();
    const notice = createNewDataNotice(show, () => now);
    notice();
    now = 29_999;
    notice();
    now = 30_000;
    notice();
    expect(show).toHaveBeenCalledTimes(2);
  });
});
