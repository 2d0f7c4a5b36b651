import { describe, expect, it, vi } from 'vitest';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { ApiConnectionError, ApiHttpError } from '../../api/errors';
import type { RequestFn, RequestOptions } from '../../api/request';
import { createDataService } from '../../data/dataService';
import { createReachability } from '../../data/reachability';
import { createOfflineStore } from '../../offline/offlineStore';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createFlusher } from '../../sync/flush';
import { createActionSender } from '../../sync/queueActions';
import { isRetryableError } from '../../sync/queueRules';
import { createSyncStatusStore } from '../../sync/syncStatusStore';
import { writeSale } from './saleWrite';
import { QUEUED_SALE_KEY_REUSED } from '../api/submitSale';
import { saleFixture } from '../testing';

const saleBody = saleFixture;

type Stored = { request: Record<string, unknown>; sale: Record<string, unknown> };

// POST /sales as the backend keeps it: one sale per clientSaleId, a repeat of the same sale
// answered with the first answer and `replayed`, a different one refused with 409. `lax` plays
// a backend that replays whatever it holds.
function fakeBackend() {
  const sales = new Map<string, Stored>();
  const bodies: Record<string, unknown>[] = [];
  const state = { down: false, lax: false, next: 500 };
  const fingerprint = (body: Record<string, unknown>) =>
    JSON.stringify([
      body.total,
      (body.items as Record<string, unknown>[]).map((item) => [item.productId, item.qty, item.price, item.discount]),
      (body.payments as Record<string, unknown>[]).map((payment) => [payment.method, payment.amount, payment.amountBase]),
    ]);
  const record = (body: Record<string, unknown>) => {
    const sale = {
      id: String(state.next++),
      clientSaleId: body.clientSaleId,
      total: body.total,
      items: (body.items as Record<string, unknown>[]).map((item) => ({ ...item, id: String(state.next++) })),
      payments: body.payments,
    };
    sales.set(String(body.clientSaleId), { request: body, sale });
    return sale;
  };
  const request = vi.fn(async (path: string, options?: RequestOptions) => {
    if (state.down) throw new ApiConnectionError();
    if (path !== '/sales' || options?.method !== 'POST') throw new Error('unexpected ' + path);
    const body = JSON.parse(String(options.body)) as Record<string, unknown>;
    bodies.push(body);
    const known = sales.get(String(body.clientSaleId));
    if (known) {
      if (!state.lax && fingerprint(known.request) !== fingerprint(body)) {
        throw new ApiHttpError(409, 'Этот чек уже проведён с другим составом или оплатой.', { code: 'SALE_KEY_REUSED', body: { sale: known.sale } });
      }
      return { sale: known.sale, replayed: true };
    }
    return { sale: record(body), replayed: false };
  }) as unknown as RequestFn;
  return { sales, bodies, state, request, record };
}

function setup(options: { runtime: 'browser' | 'desktop'; offlineMode: boolean }) {
  const store = createOfflineStore({ host: null, database: { read: async () => null, write: async () => undefined }, local: safeStorage(memoryStorage()) });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  const clock = { now: Date.parse('2026-12-15T12:00:00Z') };
  const reach = createReachability({ loopback: true, now: () => clock.now, browserOnline: () => true });
  const service = createDataService({ store, reach, status, runtime: options.runtime, offlineModeEnabled: () => options.offlineMode, scheduleFlush: () => undefined, now: () => clock.now });
  const backend = fakeBackend();
  const flusher = createFlusher({
    store,
    reach,
    status,
    send: createActionSender(backend.request),
    refreshAll: async () => undefined,
    refreshTouched: async () => undefined,
    now: () => clock.now,
  });
  const sell = (body: SaleRequest) => writeSale({ data: service, offline: store, request: backend.request }, body, { desktop: options.runtime === 'desktop' });
  // Past the back-off window a failed call opened.
  const later = () => void (clock.now += 5_000);
  return { store, status, backend, flusher, sell, later };
}

describe('where a sale goes', () => {
  it.each([
    ['browser with offline mode, backend away', 'browser', true, null, true, 'queued'],
    ['browser without offline mode, backend away', 'browser', false, null, true, 'refused'],
    ['desktop, backend away', 'desktop', false, null, true, 'queued'],
    ['desktop asking for a server print, backend away', 'desktop', false, 'device-7', true, 'refused'],
    ['browser with offline mode, backend up', 'browser', true, null, false, 'sold'],
  ] as const)('%s', async (_name, runtime, offlineMode, printTarget, down, expected) => {
    const { store, status, backend, sell } = setup({ runtime, offlineMode });
    backend.state.down = down;
    const outcome = sell(saleBody({ printTargetDeviceId: printTarget }));
    if (expected === 'refused') {
      await expect(outcome).rejects.toBeInstanceOf(ApiConnectionError);
    } else {
      expect((await outcome).kind).toBe(expected);
    }
    const record = await store.current();
    expect(record.queue.length).toBe(expected === 'queued' ? 1 : 0);
    expect(status.getState().pendingCount).toBe(expected === 'queued' ? 1 : 0);
    // The journal in the copy holds the pending sale, or the one the backend took.
    expect((record.cache.sales as unknown[]).length).toBe(expected === 'refused' ? 0 : 1);
  });

  it('queues the same body under the same key, without the print, beside its local id', async () => {
    const { store, backend, sell } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    const body = saleBody({ printTargetDeviceId: 'device-7' });
    const outcome = await sell(body);
    expect(outcome.kind === 'queued' && outcome.sale.id).toMatch(/^local-sale-/);
    const { printRequest: _print, ...sent } = body;
    const [queued] = (await store.current()).queue;
    expect(queued?.args).toEqual([sent, outcome.kind === 'queued' ? outcome.sale.id : '']);
  });
});

describe('the flush reads a queued sale\'s answer as the checkout does', () => {
  it.each([
    ['a fresh sale', () => undefined, 'sent'],
    ['a sale the backend recorded before its answer was lost', (backend: ReturnType<typeof fakeBackend>, body: SaleRequest) => backend.record({ ...body }), 'sent'],
    ['a replay of a different earlier sale', (backend: ReturnType<typeof fakeBackend>, body: SaleRequest) => {
      backend.record({ ...body, total: 120_000, payments: [{ method: 'card', amount: 120_000, amountBase: 120_000 }] });
      backend.state.lax = true;
    }, 'failed'],
    ['a key the backend refuses as reused for a different sale', (backend: ReturnType<typeof fakeBackend>, body: SaleRequest) => backend.record({ ...body, total: 120_000 }), 'failed'],
  ] as const)('%s', async (_name, before, expected) => {
    const { store, status, backend, flusher, sell, later } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    const body = saleBody();
    const queued = await sell(body);
    const localId = queued.kind === 'queued' ? queued.sale.id : '';
    backend.state.down = false;
    before(backend, body);
    later();

    await flusher.flush();
    const record = await store.current();
    expect(record.queue).toEqual([]);
    expect(backend.sales.size).toBe(1);
    expect(backend.bodies.every((sent) => sent.clientSaleId === 'sale-1')).toBe(true);
    if (expected === 'sent') {
      expect(record.idMap[localId]).toBe(backend.sales.get('sale-1')?.sale.id);
      expect(record.failedQueue).toEqual([]);
      expect(status.getState().failedCount).toBe(0);
    } else {
      expect(record.idMap[localId]).toBeUndefined();
      expect(record.failedQueue).toMatchObject([{ action: 'createSale', attempts: 1 }]);
      expect(status.getState().failedCount).toBe(1);
      // Sending it again on a forced flush meets the same refusal and keeps it.
      await flusher.flush({ forced: true });
      expect((await store.current()).failedQueue).toMatchObject([{ action: 'createSale', attempts: 2 }]);
    }
  });

  it('says in the failed operation\'s error that the earlier sale stands', async () => {
    const { store, backend, flusher, sell, later } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    const body = saleBody();
    await sell(body);
    backend.state.down = false;
    backend.record({ ...body, total: 120_000 });
    later();
    await flusher.flush();
    expect((await store.current()).failedQueue[0]?.lastError).toBe(QUEUED_SALE_KEY_REUSED);
    // Sending it again cannot help: only a forced flush, on the cashier's word, tries once more.
    expect(isRetryableError('createSale', QUEUED_SALE_KEY_REUSED)).toBe(false);
  });

  it('keeps the sale queued while the backend is still away, and sends it once it is back', async () => {
    const { store, backend, flusher, sell, later } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    await sell(saleBody());
    later();
    await flusher.flush();
    expect((await store.current()).queue).toHaveLength(1);
    backend.state.down = false;
    later();
    await flusher.flush();
    expect((await store.current()).queue).toHaveLength(0);
    expect(backend.sales.size).toBe(1);
  });
});
