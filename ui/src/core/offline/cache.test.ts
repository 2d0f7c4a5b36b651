import { describe, expect, it } from 'vitest';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { readCache } from './cache';
import { createOfflineStore } from './offlineStore';

// An offline record as a till of the previous version stored it: a sale and a shift opening still
// in the queue, a refused operation, learnt ids, the PIN proof of its cashier, a field this version
// does not know, and fields a damaged write left mistyped.
const queuedSale = { id: 'local-op-1-aaaaaa', action: 'createSale', args: [{ clientSaleId: 's-1', total: 50_000 }, 'local-sale-1-aaaaaa'], createdAt: '2026-12-15T10:00:00Z' };
const queuedShift = { id: 'local-op-2-bbbbbb', action: 'openShift', args: [{ clientShiftId: 'local-shift-1' }, 'local-shift-1'], createdAt: '2026-12-15T09:00:00Z', attempts: 2 };
const refused = { id: 'local-op-0-cccccc', action: 'createCustomer', args: [{ name: 'Азиз' }], createdAt: '2026-12-14T09:00:00Z', lastError: 'Телефон уже занят' };
const stored = {
  version: 1,
  cache: {
    products: [{ id: 5, name: 'Роза', stock: '12' }, 'garbage'],
    sales: [{ id: 'local-sale-1-aaaaaa', number: '46', clientSaleId: 's-1', offlinePending: true }],
    shift: { id: 'local-shift-1', status: 'open', registerId: '3', offlinePending: true },
    customers: null,
    productCacheScope: { branchId: '2' },
    productCatalogTotal: '120',
    receiptSettingsByBranch: { '2': { paperWidth: 58 }, broken: 'x' },
    pinProofs: { '11': { salt: 'AA', hash: 'BB' } },
    lastLogin: { user: { id: '11' }, store: { id: '2' }, register: { id: '3' } },
    currencyConfig: 'none',
    aFieldOfANewerTill: { kept: true },
  },
  queue: [queuedShift, queuedSale],
  failedQueue: [refused],
  failedArchive: [],
  idMap: { 'local-customer-1': 77 },
  updatedAt: '2026-12-15T10:00:01Z',
};

describe('the typed offline copy', () => {
  it('reads a stored copy into its typed fields, keeping what it does not know', () => {
    const cache = readCache(stored.cache);
    expect(cache.products).toEqual([{ id: 5, name: 'Роза', stock: '12' }]);
    expect(cache.customers).toEqual([]);
    expect(cache.bouquets).toEqual([]);
    expect(cache.shift).toEqual(stored.cache.shift);
    expect(cache.currencyConfig).toBeNull();
    expect(cache.productCatalogTotal).toBe(120);
    expect(cache.receiptSettingsByBranch).toEqual({ '2': { paperWidth: 58 } });
    expect(cache.pinProofs).toEqual(stored.cache.pinProofs);
    expect(cache.lastLogin).toEqual(stored.cache.lastLogin);
    expect(cache).toMatchObject({ aFieldOfANewerTill: { kept: true } });
  });

  it('loads an older till\'s record with its queue intact and writes it back in the same shape', async () => {
    const writes: unknown[] = [];
    const database = { read: async () => structuredClone(stored), write: async (value: unknown) => void writes.push(value) };
    const store = createOfflineStore({ host: null, database, local: safeStorage(memoryStorage()), now: () => new Date('2026-12-15T11:00:00Z') });
    const loaded = await store.load();
    expect(loaded.queue).toEqual([queuedShift, queuedSale]);
    expect(loaded.failedQueue).toEqual([refused]);
    expect(loaded.idMap).toEqual({ 'local-customer-1': '77' });

    await store.update((record) => void record.cache.sales.push({ id: '90', number: '90' }));
    const written = JSON.parse(JSON.stringify(writes.at(-1))) as typeof stored;
    expect(written).toMatchObject({
      version: 1,
      queue: [queuedShift, queuedSale],
      failedQueue: [refused],
      idMap: { 'local-customer-1': '77' },
      cache: {
        products: [{ id: 5, name: 'Роза', stock: '12' }],
        shift: stored.cache.shift,
        pinProofs: stored.cache.pinProofs,
        lastLogin: stored.cache.lastLogin,
        aFieldOfANewerTill: { kept: true },
        sales: [...stored.cache.sales, { id: '90', number: '90' }],
      },
    });
    // What the record holds is what the next load reads: the written record loads to the same copy.
    expect(readCache(written.cache)).toEqual(readCache(JSON.parse(JSON.stringify(loaded.cache))));
  });
});
