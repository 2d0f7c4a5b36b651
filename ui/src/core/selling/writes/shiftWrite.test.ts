import { describe, expect, it } from 'vitest';
import { cashOperationBody } from '../../../test/cashOperationFixture';
import { refusal, scriptedRequest, type ScriptedBackend } from '../../../test/scriptedRequest';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { ApiConnectionError } from '../../api/errors';
import { createDataService } from '../../data/dataService';
import { createReachability } from '../../data/reachability';
import { createOfflineStore } from '../../offline/offlineStore';
import type { Row } from '../../offline/cache';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createFlusher } from '../../sync/flush';
import { createActionSender } from '../../sync/queueActions';
import { createSyncStatusStore } from '../../sync/syncStatusStore';
import { writeFinanceOperation } from './cashOperationWrite';
import { pendingMoneyKey } from '../offline/pendingMoney';
import { writeSale } from './saleWrite';
import type { CloseShiftBody, FinanceOperationBody, OpenShiftBody } from '../api/sellingApi';
import { writeCloseShift, writeOpenShift } from './shiftWrite';
import { saleFixture } from '../../../test/saleFixture';

// The backend's answers as the client reads them: each change answered with its record under a
// server id. What the client does with them (queueing, order, ids learnt) is what is checked here.
const SERVER_SHIFT = '700';
function answerAll(backend: ScriptedBackend) {
  backend.answer('/shifts/open', (body) => ({ shift: { id: SERVER_SHIFT, status: 'open', openingCash: body.openingCash, closingCash: null, clientShiftId: body.clientShiftId, totals: {} } }));
  backend.answer(/^\/shifts\/[^/]+\/close$/, (body, path) => ({
    shift: { id: decodeURIComponent(path.split('/')[2] ?? ''), status: 'closed', closingCash: body.closingCash, closingCashByCurrency: body.closingCashByCurrency },
  }));
  backend.answer('/sales', (body) => ({ sale: { ...body, id: '800' }, replayed: false }));
  backend.answer('/finance/operations', (body) => ({ operation: { ...body, id: 900 } }));
}
const CLOSE = /^\/shifts\/[^/]+\/close$/;

function setup(options: { runtime: 'browser' | 'desktop'; offlineMode: boolean; cache?: Row }) {
  const store = createOfflineStore({
    host: null,
    database: { read: async () => (options.cache ? { version: 1, cache: options.cache, queue: [], failedQueue: [], idMap: {}, updatedAt: '' } : null), write: async () => undefined },
    local: safeStorage(memoryStorage()),
  });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  const clock = { now: Date.parse('2026-12-15T12:00:00Z') };
  const reach = createReachability({ loopback: true, now: () => clock.now, browserOnline: () => true });
  const data = createDataService({ store, reach, status, runtime: options.runtime, offlineModeEnabled: () => options.offlineMode, scheduleFlush: () => undefined, now: () => clock.now });
  const backend = scriptedRequest();
  answerAll(backend);
  const flusher = createFlusher({
    store,
    reach,
    status,
    send: createActionSender(backend.request),
    refreshAll: async () => undefined,
    refreshTouched: async () => undefined,
    now: () => clock.now,
  });
  const deps = { data, offline: store, request: backend.request };
  // Past the back-off window a failed call opened.
  const later = () => void (clock.now += 5_000);
  return { store, status, backend, flusher, deps, later };
}

const LOCAL_SHIFT = 'local-shift-1765800000000-abcdef';
const opening = (change: Partial<OpenShiftBody> = {}): OpenShiftBody => ({
  userId: '11',
  storeId: '2',
  registerId: '3',
  sourceClientId: 'till-1',
  openingCash: 300_000,
  openingCashByCurrency: { UZS: 300_000 },
  clientShiftId: LOCAL_SHIFT,
  ...change,
});
const closing: CloseShiftBody = { closingCash: 452_000, closingCashByCurrency: { UZS: 452_000 }, sourceClientId: 'till-1' };
const cashIn = (change: Partial<FinanceOperationBody> = {}) =>
  cashOperationBody({ comment: 'размен', ...change });
const target = (id: string) => ({ id, registerId: '3', storeId: '2' });

describe('where a shift change or a cash operation goes', () => {
  const writes = {
    open: (deps: ReturnType<typeof setup>['deps']) => writeOpenShift(deps, opening()),
    close: (deps: ReturnType<typeof setup>['deps']) => writeCloseShift(deps, target('41'), closing),
    'cash-in': (deps: ReturnType<typeof setup>['deps']) => writeFinanceOperation(deps.data, deps.request, cashIn()),
  };
  it.each([
    ['browser with offline mode, backend away', 'browser', true, true, 'queued'],
    ['browser without offline mode, backend away', 'browser', false, true, 'refused'],
    ['desktop without offline mode, backend away', 'desktop', false, true, 'queued'],
    ['browser without offline mode, backend up', 'browser', false, false, 'sent'],
  ] as const)('%s', async (_name, runtime, offlineMode, down, expected) => {
    for (const [kind, write] of Object.entries(writes)) {
      const { store, backend, deps } = setup({ runtime, offlineMode, cache: { financeWorkspace: { categories: [], balances: [{ id: 5, name: 'Касса', balance: 0, currency: 'UZS' }], operations: [] } } });
      backend.state.down = down;
      const outcome = write(deps);
      if (expected === 'refused') {
        await expect(outcome, kind).rejects.toBeInstanceOf(ApiConnectionError);
      } else {
        expect((await outcome).offlinePending, kind).toBe(expected === 'queued');
      }
      const { queue } = await store.current();
      expect(queue.map((operation) => operation.action), kind).toEqual(expected === 'queued' ? [{ open: 'openShift', close: 'closeShift', 'cash-in': 'createFinanceOperation' }[kind]] : []);
    }
  });

  it('hands a browser\'s pending copy of a cash operation over to the queue when the backend is away', async () => {
    const { store, backend, deps } = setup({ runtime: 'browser', offlineMode: true });
    const storage = safeStorage(memoryStorage());
    backend.state.down = true;
    const outcome = await writeFinanceOperation(deps.data, deps.request, cashIn(), { pendingCopy: { storage, baseUrl: 'http://127.0.0.1:8080/api' } });
    expect(outcome.offlinePending).toBe(true);
    expect((await store.current()).queue.map((operation) => operation.args)).toEqual([[cashIn()]]);
    // The queue sends it under the same client id; a copy left behind would block the next one.
    expect(storage.readJson(pendingMoneyKey(['finance', 'http://127.0.0.1:8080/api', '2']))).toBeNull();
  });

  it('keeps the count of a shift the backend opened or closed in the copy', async () => {
    const { store, deps, backend } = setup({ runtime: 'browser', offlineMode: true });
    const opened = await writeOpenShift(deps, opening());
    expect((await store.current()).cache.shift).toMatchObject({ id: opened.id, status: 'open', openingCash: 300_000 });
    await writeCloseShift(deps, target(opened.id), closing);
    expect((await store.current()).cache.shift).toMatchObject({ id: opened.id, status: 'closed', closingCash: 452_000 });
    expect(backend.calls.map((call) => call.path)).toEqual(['/shifts/open', `/shifts/${SERVER_SHIFT}/close`]);
  });

  it('shows the backend\'s refusal of a close and queues nothing', async () => {
    const { store, backend, deps } = setup({ runtime: 'browser', offlineMode: true });
    backend.answer(CLOSE, refusal(404, 'SHIFT_NOT_FOUND'));
    await expect(writeCloseShift(deps, target('99'), closing)).rejects.toMatchObject({ status: 404, message: 'Отказ сервера (SHIFT_NOT_FOUND)' });
    expect((await store.current()).queue).toEqual([]);
  });
});

describe('a shift kept on the till while the backend is away', () => {
  it('opens with the count under the client shift id and zero figures, and closes with the counted cash', async () => {
    const { store, backend, deps } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    const opened = await writeOpenShift(deps, opening());
    expect(opened).toMatchObject({ id: LOCAL_SHIFT, status: 'open', openingCash: 300_000, closingCash: null, offlinePending: true });
    expect(opened.totals).toMatchObject({ cash: 0, total: 0, checks: 0 });

    const closed = await writeCloseShift(deps, target(LOCAL_SHIFT), closing);
    expect(closed).toMatchObject({ id: LOCAL_SHIFT, status: 'closed', openingCash: 300_000, closingCash: 452_000, closingCashByCurrency: { UZS: 452_000 }, offlinePending: true });
    const record = await store.current();
    expect(record.cache.shift).toMatchObject({ id: LOCAL_SHIFT, status: 'closed', closingCash: 452_000 });
    expect(record.queue.map((operation) => operation.args)).toEqual([[opening(), LOCAL_SHIFT], [LOCAL_SHIFT, closing]]);
  });

  it('closes a shift the copy no longer holds as a closed record made from what is known', async () => {
    const { backend, deps } = setup({ runtime: 'desktop', offlineMode: false, cache: { shift: { id: '40', status: 'closed', registerId: '3' } } });
    backend.state.down = true;
    const closed = await writeCloseShift(deps, target('41'), closing);
    expect(closed).toMatchObject({ id: '41', status: 'closed', registerId: '3', storeId: '2', closingCash: 452_000, offlinePending: true });
  });

  it('queues a close behind an opening still in the queue even with the backend back, instead of meeting a 404', async () => {
    const { store, backend, deps, flusher, later } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    await writeOpenShift(deps, opening());
    backend.state.down = false;
    later();
    const closed = await writeCloseShift(deps, target(LOCAL_SHIFT), closing);
    expect(closed.offlinePending).toBe(true);
    expect(backend.calls).toEqual([]);

    await flusher.flush();
    expect(backend.calls.map((call) => call.path)).toEqual(['/shifts/open', `/shifts/${SERVER_SHIFT}/close`]);
    expect(backend.sent('/shifts/open')).toMatchObject([{ openingCash: 300_000, clientShiftId: LOCAL_SHIFT }]);
    expect(backend.sent(CLOSE)).toMatchObject([{ closingCash: 452_000 }]);
    // Once mapped, a later close goes straight to the server's shift.
    expect((await store.current()).idMap[LOCAL_SHIFT]).toBe(SERVER_SHIFT);
  });
});

describe('the whole offline shift reaching the backend', () => {
  const ringUp = (shiftId: string): SaleRequest => ({ ...saleFixture(), clientSaleId: 'sale-offline-1', shiftId });

  it('sends the opening, the sale bound to the real shift, the cash-in and the close once each, in order', async () => {
    const { store, status, backend, deps, flusher, later } = setup({
      runtime: 'browser',
      offlineMode: true,
      cache: { financeWorkspace: { categories: [], balances: [{ id: 5, name: 'Касса', balance: 10_000, currency: 'UZS' }], operations: [] } },
    });
    backend.state.down = true;
    const shift = await writeOpenShift(deps, opening());
    const sale = await writeSale(deps, ringUp(shift.id), { desktop: false });
    expect(sale.kind).toBe('queued');
    await writeFinanceOperation(deps.data, deps.request, cashIn());
    // The copy's shift counts the sale; its close keeps the count the cashier typed.
    expect((await store.current()).cache.shift).toMatchObject({ totals: { cash: 100_000, checks: 1 } });
    await writeCloseShift(deps, target(shift.id), closing);

    // Still away: the flush keeps all four, in order.
    later();
    await flusher.flush();
    expect((await store.current()).queue.map((operation) => operation.action)).toEqual(['openShift', 'createSale', 'createFinanceOperation', 'closeShift']);

    backend.state.down = false;
    later();
    await flusher.flush();
    expect(backend.calls.map((call) => call.path)).toEqual(['/shifts/open', '/sales', '/finance/operations', `/shifts/${SERVER_SHIFT}/close`]);
    expect(backend.sent('/shifts/open')).toMatchObject([{ openingCash: 300_000 }]);
    expect(backend.sent('/sales')).toMatchObject([{ clientSaleId: 'sale-offline-1', shiftId: SERVER_SHIFT }]);
    expect(backend.sent('/finance/operations')).toMatchObject([{ type: 'income', amount: 50_000, toBalanceId: 5 }]);
    expect(backend.sent(CLOSE)).toMatchObject([{ closingCash: 452_000 }]);
    const record = await store.current();
    expect(record.queue).toEqual([]);
    expect(record.failedQueue).toEqual([]);
    expect(status.getState()).toMatchObject({ pendingCount: 0, failedCount: 0 });

    // A later flush has nothing left to send.
    later();
    await flusher.flush({ forced: true });
    expect(backend.calls).toHaveLength(4);
  });

  it('with the backend back, a sale in a shift still waiting to open waits behind it, and later sales name the server shift', async () => {
    const { backend, deps, flusher, later } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    const shift = await writeOpenShift(deps, opening());
    backend.state.down = false;
    later();
    const waiting = await writeSale(deps, ringUp(shift.id), { desktop: false });
    expect(waiting.kind).toBe('queued');
    expect(backend.calls).toEqual([]);

    await flusher.flush();
    expect(backend.calls.map((call) => call.path)).toEqual(['/shifts/open', '/sales']);
    expect(backend.sent('/sales')).toMatchObject([{ clientSaleId: 'sale-offline-1', shiftId: SERVER_SHIFT }]);

    // The screen still holds the local id; the next sale goes straight to the server's shift.
    const next = await writeSale(deps, { ...ringUp(shift.id), clientSaleId: 'sale-online-2' }, { desktop: false });
    expect(next.kind).toBe('sold');
    expect(backend.sent('/sales').at(-1)).toMatchObject({ clientSaleId: 'sale-online-2', shiftId: SERVER_SHIFT });
  });

  it('does not open the shift twice when the backend goes away again right after the opening arrived', async () => {
    const { store, backend, deps, flusher, later } = setup({ runtime: 'desktop', offlineMode: false });
    backend.state.down = true;
    const shift = await writeOpenShift(deps, opening());
    await writeSale(deps, ringUp(shift.id), { desktop: true });
    await writeCloseShift(deps, target(shift.id), closing);

    backend.state.down = false;
    later();
    backend.state.afterCall = (path) => void (backend.state.down ||= path === '/shifts/open');
    await flusher.flush();
    expect((await store.current()).queue.map((operation) => operation.action)).toEqual(['createSale', 'closeShift']);

    backend.state.afterCall = () => undefined;
    backend.state.down = false;
    later();
    await flusher.flush();
    expect(backend.calls.map((call) => call.path)).toEqual(['/shifts/open', '/sales', `/shifts/${SERVER_SHIFT}/close`]);
    expect(backend.sent('/sales')).toMatchObject([{ shiftId: SERVER_SHIFT }]);
    expect(backend.sent(CLOSE)).toMatchObject([{ closingCash: 452_000 }]);
    expect((await store.current()).queue).toEqual([]);
  });

  it('keeps a close the backend refuses in the failed queue for a retry, not dropping it', async () => {
    const { store, backend, deps, flusher, later } = setup({ runtime: 'desktop', offlineMode: false });
    backend.state.down = true;
    await writeCloseShift(deps, target('41'), closing);
    backend.state.down = false;
    later();
    const closeAnswer = (body: Record<string, unknown>) => ({ shift: { id: '41', status: 'closed', closingCash: body.closingCash } });
    backend.answer(CLOSE, refusal(403, 'POS_PERMISSION_DENIED'), closeAnswer);
    await flusher.flush();
    expect((await store.current()).failedQueue).toMatchObject([{ action: 'closeShift', attempts: 1, lastError: 'Отказ сервера (POS_PERMISSION_DENIED)' }]);
    // The cashier's full sync sends it again.
    await flusher.flush({ forced: true });
    expect((await store.current()).failedQueue).toEqual([]);
    expect(backend.calls.map((call) => call.path)).toEqual(['/shifts/41/close', '/shifts/41/close']);
    expect(backend.sent(CLOSE).at(-1)).toMatchObject({ closingCash: 452_000 });
  });
});
