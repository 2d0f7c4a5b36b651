import { describe, expect, it } from 'vitest';
import { scriptedRequest } from '../../../test/scriptedRequest';
import { createDataService } from '../../data/dataService';
import { createReachability } from '../../data/reachability';
import { createOfflineStore } from '../../offline/offlineStore';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createFlusher } from '../../sync/flush';
import { createActionSender } from '../../sync/queueActions';
import { createSyncStatusStore } from '../../sync/syncStatusStore';
import { productsWithHeld, writeCreateHeldReceipt, writeDeleteHeldReceipt, writeRestoreHeldReceipt, type HeldReceiptBody } from './heldReceiptWrite';

const HELD = 'held-receipt-1765800000000-abc';
const ROSES = { id: '7', name: 'Роза', stock: 20, reservedStock: 2, availableStock: 18 };

function setup(runtime: 'browser' | 'desktop' = 'browser') {
  const store = createOfflineStore({
    host: null,
    database: { read: async () => ({ version: 1, cache: { products: [ROSES] }, queue: [], failedQueue: [], idMap: {}, updatedAt: '' }), write: async () => undefined },
    local: safeStorage(memoryStorage()),
  });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  const clock = { now: Date.parse('2026-12-15T12:00:00Z') };
  const reach = createReachability({ loopback: true, now: () => clock.now, browserOnline: () => true });
  // Parking is no money action: a browser till without offline mode still keeps it.
  const data = createDataService({ store, reach, status, runtime, offlineModeEnabled: () => false, scheduleFlush: () => undefined, now: () => clock.now });
  const backend = scriptedRequest();
  backend.answer('/held-receipts', (body) => ({ heldReceipt: { ...body, id: '501' } }));
  backend.answer(/^\/held-receipts\/[^/]+(\/restore)?$/, (_body, path) => ({ heldReceipt: { id: path.split('/')[2] } }));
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
  const later = () => void (clock.now += 5_000);
  const products = async () => (await store.current()).cache.products[0];
  return { store, backend, flusher, deps, later, products };
}

const parking: HeldReceiptBody = { id: HELD, clientHeldReceiptId: HELD, items: [{ productId: 7, qty: 3 }], sourceClientId: 'till-1' };
const target = { id: HELD, items: [{ productId: '7', qty: 3 }] };

describe('parking a receipt with the backend away', () => {
  it.each([['browser'], ['desktop']] as const)('%s: kept on the till, its goods held in the copy, sent once on return', async (runtime) => {
    const { store, backend, deps, flusher, later, products } = setup(runtime);
    backend.state.down = true;
    expect(await writeCreateHeldReceipt(deps, parking)).toEqual({ offlinePending: true });
    expect(await products()).toMatchObject({ reservedStock: 5, availableStock: 15 });

    backend.state.down = false;
    later();
    await flusher.flush();
    await flusher.flush();
    expect(backend.sent('/held-receipts')).toMatchObject([{ clientHeldReceiptId: HELD, items: [{ productId: 7, qty: 3 }] }]);
    expect((await store.current()).queue).toEqual([]);
  });

  it.each([
    ['restore', 'POST', '/held-receipts/501/restore', writeRestoreHeldReceipt],
    ['delete', 'DELETE', '/held-receipts/501', writeDeleteHeldReceipt],
  ] as const)('a %s waits behind its queued parking even with the backend back, then follows it under the server id', async (_name, method, path, release) => {
    const { backend, deps, flusher, later, products } = setup();
    backend.state.down = true;
    await writeCreateHeldReceipt(deps, parking);
    backend.state.down = false;
    later();
    expect(await release(deps, target, 'till-1')).toEqual({ offlinePending: true });
    expect(backend.calls).toEqual([]);
    // Released in the copy as soon as it is restored or deleted.
    expect(await products()).toMatchObject({ reservedStock: 2, availableStock: 18 });

    await flusher.flush();
    expect(backend.calls.map((call) => [call.method, call.path])).toEqual([
      ['POST', '/held-receipts'],
      [method, path],
    ]);
  });

  it('restores a receipt the backend holds straight away while it answers', async () => {
    const { store, backend, deps } = setup();
    expect(await writeCreateHeldReceipt(deps, parking)).toEqual({ offlinePending: false });
    expect(await writeRestoreHeldReceipt(deps, target, 'till-1')).toEqual({ offlinePending: false });
    expect(backend.calls.map((call) => call.path)).toEqual(['/held-receipts', `/held-receipts/${HELD}/restore`]);
    expect(backend.sent(/restore$/)).toEqual([{ sourceClientId: 'till-1' }]);
    expect((await store.current()).queue).toEqual([]);
  });
});

describe('what a parked receipt holds on the shelf', () => {
  it.each([
    ['reserves its products', [{ productId: 7, qty: 3 }], 1, { reservedStock: 5, availableStock: 15 }],
    ['adds up lines of one product', [{ productId: '7', qty: 1 }, { productId: 7, qty: 2.5 }], 1, { reservedStock: 5.5, availableStock: 14.5 }],
    ['gives them back on release, never below zero reserved', [{ productId: 7, qty: 3 }], -1, { reservedStock: 0, availableStock: 21 }],
    ['leaves products off the receipt alone', [{ productId: 8, qty: 3 }, { productId: null, qty: 1 }], 1, { reservedStock: 2, availableStock: 18 }],
  ] as const)('%s', (_name, items, sign, expected) => {
    expect(productsWithHeld([ROSES], items, sign)[0]).toEqual({ ...ROSES, ...expected });
  });

  it('adds no figure the copy did not have', () => {
    expect(productsWithHeld([{ id: 7, name: 'Роза' }], [{ productId: 7, qty: 1 }], 1)).toEqual([{ id: 7, name: 'Роза' }]);
  });
});
