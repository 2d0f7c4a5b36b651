import { describe, expect, it } from 'vitest';
import { refusal, scriptedRequest } from '../../../test/scriptedRequest';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { ApiConnectionError } from '../../api/errors';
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
import { saleFixture } from '../../../test/saleFixture';

const saleBody = saleFixture;

// The backend's answers to POST /sales, as the client reads them: the sale recorded now, the same
// sale replayed, a different earlier sale replayed under the key, or the key refused as reused.
const SERVER_SALE_ID = '500';
const recorded = (body: Record<string, unknown>) => ({ sale: { ...body, id: SERVER_SALE_ID }, replayed: false });
const replayed = (body: Record<string, unknown>) => ({ sale: { ...body, id: SERVER_SALE_ID }, replayed: true });
const otherSale = (body: Record<string, unknown>) => ({ ...body, id: SERVER_SALE_ID, total: 120_000, payments: [{ method: 'card', amount: 120_000, amountBase: 120_000 }] });

function setup(options: { runtime: 'browser' | 'desktop'; offlineMode: boolean }) {
  const store = createOfflineStore({ host: null, database: { read: async () => null, write: async () => undefined }, local: safeStorage(memoryStorage()) });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  const clock = { now: Date.parse('2026-12-15T12:00:00Z') };
  const reach = createReachability({ loopback: true, now: () => clock.now, browserOnline: () => true });
  const service = createDataService({ store, reach, status, runtime: options.runtime, offlineModeEnabled: () => options.offlineMode, scheduleFlush: () => undefined, now: () => clock.now });
  const backend = scriptedRequest();
  backend.answer('/sales', recorded);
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
    ['a fresh sale', recorded, 'sent'],
    ['a sale the backend recorded before its answer was lost', replayed, 'sent'],
    ['a replay of a different earlier sale', (body: Record<string, unknown>) => ({ sale: otherSale(body), replayed: true }), 'failed'],
    ['a key the backend refuses as reused for a different sale', refusal(409, 'SALE_KEY_REUSED', undefined, { sale: otherSale({ clientSaleId: 'sale-1' }) }), 'failed'],
  ] as const)('%s', async (_name, answer, expected) => {
    const { store, status, backend, flusher, sell, later } = setup({ runtime: 'browser', offlineMode: true });
    backend.state.down = true;
    const queued = await sell(saleBody());
    const localId = queued.kind === 'queued' ? queued.sale.id : '';
    backend.state.down = false;
    backend.answer('/sales', answer);
    later();

    await flusher.flush();
    const record = await store.current();
    expect(record.queue).toEqual([]);
    expect(backend.sent('/sales')).toHaveLength(1);
    expect(backend.sent('/sales').every((sent) => sent.clientSaleId === 'sale-1')).toBe(true);
    if (expected === 'sent') {
      expect(record.idMap[localId]).toBe(SERVER_SALE_ID);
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
    await sell(saleBody());
    backend.state.down = false;
    backend.answer('/sales', refusal(409, 'SALE_KEY_REUSED', undefined, { sale: otherSale({ clientSaleId: 'sale-1' }) }));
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
    expect(backend.sent('/sales')).toHaveLength(1);
  });
});
