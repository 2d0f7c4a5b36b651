import { describe, expect, it } from 'vitest';
import { mapProduct, type Product } from '../../domain/catalog/product';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { readCache } from './cache';
import { createOfflineStore } from './offlineStore';
import { storedProduct } from './storedProduct';

const BACKEND = 'http://shop.local:8080';

// An offline record as a till of the previous version stored it: the backend's records as they
// came (number ids, numbers as texts, snake_case aliases, relative image paths), a sale and a
// shift opening still in the queue, a refused operation, learnt ids, the PIN proof of its cashier,
// a field this version does not know, and fields a damaged write left mistyped.
const queuedSale = { id: 'local-op-1-aaaaaa', action: 'createSale', args: [{ clientSaleId: 's-1', total: 50_000 }, 'local-sale-1-aaaaaa'], createdAt: '2026-12-15T10:00:00Z' };
const queuedShift = { id: 'local-op-2-bbbbbb', action: 'openShift', args: [{ clientShiftId: 'local-shift-1' }, 'local-shift-1'], createdAt: '2026-12-15T09:00:00Z', attempts: 2 };
const refused = { id: 'local-op-0-cccccc', action: 'createCustomer', args: [{ name: 'Азиз' }], createdAt: '2026-12-14T09:00:00Z', lastError: 'Телефон уже занят' };
const stored = {
  version: 1,
  cache: {
    products: [
      { id: 5, name: 'Роза', stock: '12', reservedStock: 2, minStock: 10, status: 'low', imageUrl: '/media/rose.jpg', allow_negative_stock: false },
      { id: 6, name: 'Тюльпан', stock: 0, status: 'critical' },
      'garbage',
    ],
    sales: [{ id: 'local-sale-1-aaaaaa', number: '46', clientSaleId: 's-1', total: '50000', offlinePending: true, payments: [{ method: 'cash', amount: 50_000 }] }],
    shift: { id: 41, status: 'open', registerId: 3, openingCash: '150000', totals: { cash: 50_000 }, offlinePending: true },
    customers: [{ id: 30, name: 'Азиз', debtBalance: '1200', loyaltyCardId: '' }, null],
    financeWorkspace: { finance: { balances: [{ id: '5', name: 'Касса', balance: 120_000, branch_id: 2 }], operations: [{ id: 90, type: 'income', amount: 1, to_balance_id: 5 }] } },
    productCacheScope: { branchId: 2 },
    productCatalogTotal: '120',
    receiptSettingsByBranch: { '2': { paperWidth: 58 }, broken: 'x' },
    pinProofs: { '11': { salt: 'AA', hash: 'BB' } },
    lastLogin: { user: { id: '11' }, store: { id: '2' }, register: { id: '3' } },
    currencyConfig: 'none',
    bouquets: [{ id: 70, status: 'ready', composition: [{ productId: 5 }] }],
    productCategories: [{ id: 1, name: 'Цветы', imageUrl: '/media/flowers.jpg', sortOrder: '2' }],
    loyaltyRules: [{ id: 3, name: 'Пятница', discountValue: '5', daysOfWeek: ['5'], startsAt: '2026-12-01T00:00:00Z' }],
    aFieldOfANewerTill: { kept: true },
  },
  queue: [queuedShift, queuedSale],
  failedQueue: [refused],
  failedArchive: [],
  idMap: { 'local-customer-1': 77 },
  updatedAt: '2026-12-15T10:00:01Z',
};

function storeOf(record: unknown, writes: unknown[]) {
  const database = { read: async () => structuredClone(record), write: async (value: unknown) => void writes.push(value) };
  return createOfflineStore({ host: null, database, local: safeStorage(memoryStorage()), now: () => new Date('2026-12-15T11:00:00Z'), backendUrl: () => BACKEND });
}

describe('the typed offline copy', () => {
  it('maps an older till\'s copy into the domain\'s records once, on load', () => {
    const cache = readCache(stored.cache, { backendUrl: BACKEND });
    expect(cache.products).toHaveLength(2);
    expect(cache.products[0]).toMatchObject({
      id: '5',
      physicalStock: 12,
      availableStock: 10,
      stock: 10,
      status: 'low_stock',
      imageUrl: `${BACKEND}/media/rose.jpg`,
    });
    expect(cache.products[1]).toMatchObject({ id: '6', stock: 0, status: 'out_of_stock' });
    expect(cache.sales[0]).toMatchObject({ id: 'local-sale-1-aaaaaa', number: '46', total: 50_000, paymentMethod: 'cash', offlinePending: true });
    expect(cache.shift).toMatchObject({ id: '41', registerId: '3', openingCash: 150_000, offlinePending: true, totals: { cash: 50_000, card: 0 } });
    expect(cache.customers).toEqual([expect.objectContaining({ id: '30', debtBalance: 1200, loyaltyCardId: null })]);
    expect(cache.financeWorkspace).toEqual({
      categories: [],
      balances: [expect.objectContaining({ id: 5, branchId: '2', balance: 120_000, currency: 'UZS' })],
      operations: [expect.objectContaining({ id: '90', toBalanceId: 5 })],
    });
    expect(cache.productCacheScope).toEqual({ organizationId: '', branchId: '2' });
    expect(cache.productCategories).toEqual([expect.objectContaining({ id: '1', imageUrl: `${BACKEND}/media/flowers.jpg`, sortOrder: 2 })]);
    expect(cache.loyaltyRules).toEqual([expect.objectContaining({ id: '3', discountValue: 5, daysOfWeek: [5], startsAt: '2026-12-01' })]);
    // What the till does not change offline stays as the backend sent it.
    expect(cache.bouquets).toEqual(stored.cache.bouquets);
    expect(cache.currencyConfig).toBeNull();
    expect(cache.productCatalogTotal).toBe(120);
    expect(cache.receiptSettingsByBranch).toEqual({ '2': { paperWidth: 58 } });
    expect(cache.pinProofs).toEqual(stored.cache.pinProofs);
    expect(cache.lastLogin).toEqual(stored.cache.lastLogin);
    expect(cache).toMatchObject({ aFieldOfANewerTill: { kept: true } });
  });

  it('keeps an older till\'s queue intact and writes back a copy that loads to the same records', async () => {
    const writes: unknown[] = [];
    const store = storeOf(stored, writes);
    const loaded = await store.load();
    expect(loaded.queue).toEqual([queuedShift, queuedSale]);
    expect(loaded.failedQueue).toEqual([refused]);
    expect(loaded.idMap).toEqual({ 'local-customer-1': '77' });

    await store.update((record) => void (record.cache.shift = record.cache.shift && { ...record.cache.shift, status: 'closed' }));
    const written = JSON.parse(JSON.stringify(writes.at(-1))) as typeof stored;
    expect(written).toMatchObject({
      version: 1,
      queue: [queuedShift, queuedSale],
      failedQueue: [refused],
      idMap: { 'local-customer-1': '77' },
      cache: {
        // The backend's terms, which an older till reads too: the shelf's stock and the status word.
        products: [
          { id: '5', stock: 12, availableStock: 10, status: 'low' },
          { id: '6', stock: 0, status: 'critical' },
        ],
        shift: { id: '41', status: 'closed' },
        pinProofs: stored.cache.pinProofs,
        lastLogin: stored.cache.lastLogin,
        bouquets: stored.cache.bouquets,
        aFieldOfANewerTill: { kept: true },
      },
    });
    // The next start reads what was written to the very records the till held.
    const reloaded = await storeOf(written, []).load();
    expect(reloaded.cache).toEqual(loaded.cache);
  });

  it('takes back only PIN sign-in\'s fields from a whole record written through the proof store', async () => {
    const store = storeOf(stored, []);
    const io = store.asRecordIO();
    const read = (await io.read()) as { cache: Record<string, unknown> };
    // Meanwhile the copy changed; the proof store writes back what it read, with a new proof.
    await store.update((record) => void (record.cache.customers = []));
    await io.write({ ...read, cache: { ...read.cache, pinProofs: { '12': { salt: 'CC', hash: 'DD' } }, customers: [{ id: 'stale' }] } });
    const { cache } = await store.current();
    expect(cache.pinProofs).toEqual({ '12': { salt: 'CC', hash: 'DD' } });
    expect(cache.customers).toEqual([]);
  });
});

describe('a product written into the copy', () => {
  const product = (fields: Record<string, unknown>): Product => mapProduct({ id: 1, name: 'Роза', minStock: 3, ...fields }, { backendUrl: BACKEND });
  it.each([
    ['on the shelf', { stock: 20 }],
    ['low, with stock reserved and ordered', { stock: 9, reservedStock: 2, orderedStock: 3, status: 'low' }],
    ['sold out', { stock: 0, status: 'critical' }],
    ['below zero where the branch allows it', { stock: -2, allowNegativeStock: true }],
    ['a service', { kind: 'service', stock: 0 }],
    ['with its own figures for this till', { stock: 10, availableStock: 7, availableForSource: 4, ownReservedStock: 1 }],
    ['with images, batches and stocks per branch', { stock: 4, imageUrls: ['/a.jpg', 'https://cdn/b.jpg'], batches: [{ id: 2, receivedAt: '2026-12-01' }], branchStocks: { '2': 4 } }],
    ['with a blank unit and a five-digit sku', { stock: 1, unit: '', sku: '00042' }],
  ])('%s reads back as the same product', (_name, fields) => {
    const before = product(fields);
    expect(mapProduct(JSON.parse(JSON.stringify(storedProduct(before))), { backendUrl: BACKEND })).toEqual(before);
  });
});
