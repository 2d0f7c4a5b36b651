import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../api/errors';
import { createReachability } from '../data/reachability';
import { createOfflineStore } from '../offline/offlineStore';
import type { OfflineRecord, QueuedOperation } from '../offline/record';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { createFlusher, prepareMoneyArgs } from './flush';
import { createSyncStatusStore } from './syncStatusStore';

// A backend that keeps shifts, sales and returns the way the real one does: idempotent by client
// id, 404 for an unknown shift, and refusals on demand.
function fakeBackend() {
  const shifts = new Map<string, { id: string; status: string; openingCash: number; closingCash?: number; clientShiftId?: string }>();
  const sales = new Map<string, { id: string; items: { id: string }[] }>();
  const returns: { saleId: string; body: Record<string, unknown> }[] = [];
  const refuse = new Map<string, Error[]>();
  let next = 100;
  const calls: { action: string; args: unknown[] }[] = [];
  const send = vi.fn(async (action: string, args: unknown[]): Promise<unknown> => {
    calls.push({ action, args });
    const pending = refuse.get(action)?.shift();
    if (pending) throw pending;
    const body = (args[action === 'openShift' || action === 'createSale' ? 0 : 1] ?? {}) as Record<string, unknown>;
    switch (action) {
      case 'openShift': {
        const known = [...shifts.values()].find((shift) => shift.clientShiftId === body.clientShiftId);
        if (known) return known;
        const shift = { id: String(next++), status: 'open', openingCash: Number(body.openingCash), clientShiftId: String(body.clientShiftId) };
        shifts.set(shift.id, shift);
        return shift;
      }
      case 'closeShift': {
        const shift = shifts.get(String(args[0]));
        if (!shift) throw new ApiHttpError(404, 'Смена не найдена. Обновите страницу и попробуйте снова.');
        Object.assign(shift, { status: 'closed', closingCash: Number(body.closingCash) });
        return shift;
      }
      case 'createSale': {
        const key = String(body.clientSaleId);
        const known = sales.get(key);
        if (known) return known;
        const sale = { id: String(next++), items: (body.items as unknown[]).map(() => ({ id: String(next++) })) };
        sales.set(key, sale);
        return sale;
      }
      case 'createReturn': {
        if (![...sales.values()].some((sale) => sale.id === String(args[0]))) throw new ApiHttpError(404, 'Продажа не найдена');
        returns.push({ saleId: String(args[0]), body });
        return { id: String(next++) };
      }
      default:
        throw new Error('Unsupported offline action: ' + action);
    }
  });
  return { shifts, sales, returns, refuse, send, calls };
}

function memoryIO(initial: unknown = null) {
  let value: unknown = initial;
  return { read: async () => value, write: async (next: unknown) => void (value = next), peek: () => value as OfflineRecord };
}

let counter = 0;
const queued = (action: string, args: unknown[]): QueuedOperation => ({
  id: `local-op-${++counter}-aaaaaa`,
  action,
  args,
  createdAt: new Date(Date.UTC(2026, 11, 15, 10, 0, counter)).toISOString(),
});

// The record as stored: its copy as a plain record, read into the typed copy on load.
async function setup(record: Partial<Omit<OfflineRecord, 'cache'>> & { cache?: Record<string, unknown> }, clock = { now: Date.parse('2026-12-15T10:30:00Z') }) {
  const io = memoryIO({ version: 1, cache: {}, queue: [], failedQueue: [], idMap: {}, updatedAt: '', ...record });
  const store = createOfflineStore({ host: null, database: io, local: safeStorage(memoryStorage()), now: () => new Date(clock.now) });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  const reach = createReachability({ loopback: true, now: () => clock.now, browserOnline: () => true });
  const backend = fakeBackend();
  const refreshAll = vi.fn(async () => undefined);
  const refreshTouched = vi.fn(async () => undefined);
  const flusher = createFlusher({ store, reach, status, send: backend.send, refreshAll, refreshTouched, now: () => clock.now });
  return { io, store, status, backend, flusher, clock, refreshAll, refreshTouched };
}

describe('flush', () => {
  it('closes the shift with its count when the opening is refused once and the close reaches 404 first', async () => {
    const shiftId = 'local-shift-1765792800000-abcdef';
    const { backend, flusher, store, clock, status } = await setup({
      cache: { shift: { id: shiftId, status: 'closed' } },
      queue: [
        queued('openShift', [{ openingCash: 100_000, clientShiftId: shiftId, storeId: '1', registerId: '3' }, shiftId]),
        queued('createSale', [{ clientSaleId: 'local-sale-1-aaaaaa', shiftId, total: 50_000, items: [{ id: 'l1' }], payments: [{ amount: 50_000, amountBase: 50_000 }] }]),
        queued('closeShift', [shiftId, { closingCash: 1_450_000 }]),
      ],
    });
    backend.refuse.set('openShift', [new ApiHttpError(409, 'Смена ещё не может быть открыта, повторите позже')]);

    await flusher.flush();
    // The opening waits in the failed queue; what depends on it was not sent without it.
    expect(backend.calls.map((call) => call.action)).toEqual(['openShift']);
    let record = await store.current();
    expect(record.failedQueue.map((entry) => entry.action)).toEqual(['openShift']);
    expect(record.queue.map((entry) => entry.action)).toEqual(['createSale', 'closeShift']);
    expect(status.getState()).toMatchObject({ pendingCount: 2, failedCount: 1 });

    clock.now += 15_000;
    await flusher.flush();
    record = await store.current();
    expect(record.queue).toEqual([]);
    expect(record.failedQueue).toEqual([]);
    const [shift] = [...backend.shifts.values()];
    expect(shift).toMatchObject({ status: 'closed', openingCash: 100_000, closingCash: 1_450_000 });
    expect(backend.calls.at(-2)?.args[0]).toMatchObject({ shiftId: shift?.id });
    expect(record.idMap[shiftId]).toBe(shift?.id);
  });

  it('keeps a close answered 404 in the queue when its shift never got a server id', async () => {
    const shiftId = 'local-shift-1765792800000-zzzzzz';
    const { flusher, store } = await setup({
      cache: { shift: { id: shiftId, status: 'closed' } },
      queue: [queued('closeShift', [shiftId, { closingCash: 1_450_000 }])],
    });
    await flusher.flush({ forced: true });
    const record = await store.current();
    expect(record.queue).toHaveLength(1);
    expect(record.queue[0]?.attempts).toBe(1);
    expect(record.queue[0]?.lastError).toContain('Смена не найдена');
  });

  it('maps a local sale to its server id and sends the later return against it', async () => {
    const saleId = 'local-sale-1765792800000-qwerty';
    const { backend, flusher, store } = await setup({
      queue: [
        queued('createSale', [{ id: saleId, clientSaleId: saleId, total: 100_000, items: [{ id: 'local-line-1' }, { id: 'local-line-2' }], payments: [] }]),
        queued('createReturn', [saleId, { clientReturnId: 'return-1', items: [{ saleItemId: 'local-line-2', qty: 1, amount: 40_000 }] }]),
      ],
    });
    await flusher.flush();
    const record = await store.current();
    const sale = backend.sales.get(saleId);
    expect(record.idMap[saleId]).toBe(sale?.id);
    expect(backend.returns.map((entry) => [entry.saleId, entry.body.items])).toEqual([
      [sale?.id, [{ saleItemId: sale?.items[1]?.id, qty: 1, amount: 40_000 }]],
    ]);
    expect(record.queue).toEqual([]);
  });

  it('treats an already processed sale as sent, relearning its ids from a replay', async () => {
    const saleId = 'local-sale-1765792800000-dupdup';
    const { backend, flusher, store } = await setup({
      queue: [queued('createSale', [{ id: saleId, clientSaleId: saleId, total: 10, items: [], payments: [] }])],
    });
    backend.sales.set(saleId, { id: '77', items: [] });
    backend.refuse.set('createSale', [new ApiHttpError(409, 'Sale already processed', { code: 'SALE_ALREADY_PROCESSED' })]);
    await flusher.flush();
    const record = await store.current();
    expect(record.queue).toEqual([]);
    expect(record.failedQueue).toEqual([]);
    expect(record.idMap[saleId]).toBe('77');
    expect(backend.sales.size).toBe(1);
  });

  it('stops on a network failure and keeps the rest queued in order', async () => {
    const { backend, flusher, store, status } = await setup({
      queue: [
        queued('createSale', [{ clientSaleId: 'a', total: 1, items: [], payments: [] }]),
        queued('createSale', [{ clientSaleId: 'b', total: 1, items: [], payments: [] }]),
      ],
    });
    backend.refuse.set('createSale', [new ApiConnectionError()]);
    const result = await flusher.flush();
    const record = await store.current();
    expect(result.offline).toBe(true);
    expect(record.queue.map((entry) => (entry.args[0] as { clientSaleId: string }).clientSaleId)).toEqual(['a', 'b']);
    expect(record.queue[0]?.attempts).toBe(1);
    expect(status.getState().connection).toBe('offline');
  });

  it('moves the failed queue beyond its limit to the archive and sends the archive again on a forced flush', async () => {
    const failedQueue = Array.from({ length: 199 }, (_, index) =>
      ({ ...queued('createOrder', [{}]), attempts: 1, lastError: 'Недостаточно остатка', lastTriedAt: '2026-12-15T10:29:59Z', id: `f${index}` }),
    );
    const { flusher, store, status, backend } = await setup({
      failedQueue,
      queue: [queued('createOrder', [{}]), queued('createOrder', [{}])],
    });
    await flusher.flush();
    let record = await store.current();
    expect(record.failedQueue).toHaveLength(200);
    expect(record.failedArchive).toHaveLength(1);
    expect(status.getState().failedCount).toBe(201);

    // The full sync tries everything again; the fake backend does not know orders, so all stay.
    backend.calls.length = 0;
    await flusher.flush({ forced: true });
    record = await store.current();
    expect(backend.calls).toHaveLength(201);
    expect(record.failedQueue.length + record.failedArchive.length).toBe(201);
  });
});

describe('money preparation before sending', () => {
  const record = (shift: unknown) => ({ cache: { shift } }) as unknown as OfflineRecord;

  it('keeps a single foreign payment within tolerance and puts the total as its base', () => {
    const [body] = prepareMoneyArgs('createSale', [{ total: 100_000, payments: [{ amount: 8, currency: 'USD', amountBase: 99_990, exchangeRate: 12_498.75 }] }], record(null)) as [
      { payments: unknown[] },
    ];
    expect(body.payments).toEqual([{ amount: 8, currency: 'USD', amountBase: 100_000, exchangeRate: 12_498.75 }]);
  });

  it('revalues a foreign line only when it is the sole payment', () => {
    const split = [
      { amount: 50_000, currency: 'UZS', amountBase: 50_000 },
      { amount: 4, currency: 'USD', amountBase: 49_999, exchangeRate: 12_500 },
    ];
    const [body] = prepareMoneyArgs('createSale', [{ total: 100_000, payments: split }], record(null)) as [{ payments: { amountBase: number; exchangeRate?: number }[] }];
    expect(body.payments.map((line) => line.amountBase)).toEqual([50_000, 50_000]);
    expect(body.payments[1]?.exchangeRate).toBe(12_500);
  });

  it.each([
    ['the open shift of the copy', { id: '55', status: 'open' }, '55'],
    ['nothing when the open shift is itself local', { id: 'local-shift-2-bbbbbb', status: 'open' }, undefined],
    ['nothing when the copy has no open shift', null, undefined],
  ])('gives an unmapped local shift id %s', (_name, shift, expected) => {
    const [body] = prepareMoneyArgs('createSale', [{ shiftId: 'local-shift-1-aaaaaa', total: 0 }], record(shift)) as [{ shiftId?: string }];
    expect(body.shiftId).toBe(expected);
  });
});
