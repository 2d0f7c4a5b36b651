import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mapProduct } from '../../domain/catalog/product';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { createOfflineStore, DELAYED_WRITE_MS, LEGACY_OFFLINE_KEY, STORAGE_FAILURE_MESSAGE, WRITE_RETRY_MS } from './offlineStore';
import { isLocalId, newLocalId, renumberSales, type OfflineRecord } from './record';

function recordIO(initial: unknown = null) {
  let value: unknown = initial;
  const writes: OfflineRecord[] = [];
  const io = {
    failing: false,
    read: vi.fn(async () => value),
    write: vi.fn(async (next: unknown) => {
      if (io.failing) throw new Error('ENOSPC: no space left on device');
      value = next;
      writes.push(next as OfflineRecord);
    }),
    writes,
  };
  return io;
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe('offline store', () => {
  it('writes queue changes at once and coalesces plain cache changes', async () => {
    const host = recordIO();
    const store = createOfflineStore({ host, database: recordIO(), local: safeStorage(memoryStorage()) });
    const product = (id: string) => mapProduct({ id }, { backendUrl: '' });
    await store.update((record) => void (record.cache.products = [product('1')]));
    await store.update((record) => void (record.cache.products = [product('2')]));
    expect(host.writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(DELAYED_WRITE_MS);
    expect(host.writes).toHaveLength(1);
    expect(host.writes[0]?.cache.products.map((entry) => entry.id)).toEqual(['2']);

    await store.update((record) => void record.queue.push({ id: 'local-op-1-aaaaaa', action: 'createSale', args: [{}], createdAt: '' }));
    expect(host.writes).toHaveLength(2);
    expect(host.writes[1]?.queue).toHaveLength(1);
  });

  it('shows a failed write to the cashier and keeps retrying until it succeeds', async () => {
    const host = recordIO();
    const errors: (string | null)[] = [];
    const store = createOfflineStore({ host, database: recordIO(), local: safeStorage(memoryStorage()), onStorageError: (message) => errors.push(message) });
    host.failing = true;
    await store.update((record) => void record.queue.push({ id: 'local-op-1-aaaaaa', action: 'createSale', args: [{}], createdAt: '' }));
    expect(errors).toEqual([STORAGE_FAILURE_MESSAGE]);
    await vi.advanceTimersByTimeAsync(WRITE_RETRY_MS);
    expect(host.write).toHaveBeenCalledTimes(2);
    expect(host.writes).toHaveLength(0);

    host.failing = false;
    await vi.advanceTimersByTimeAsync(WRITE_RETRY_MS);
    expect(errors).toEqual([STORAGE_FAILURE_MESSAGE, null]);
    expect(host.writes.at(-1)?.queue).toHaveLength(1);
  });

  it('moves a record found only under the old local key into the database', async () => {
    const local = memoryStorage();
    local.setItem(LEGACY_OFFLINE_KEY, JSON.stringify({ version: 1, cache: { customers: [{ id: 'c1' }] }, queue: [] }));
    const database = recordIO();
    const store = createOfflineStore({ host: null, database, local: safeStorage(local) });
    expect((await store.load()).cache.customers.map((customer) => customer.id)).toEqual(['c1']);
    expect(database.writes[0]?.cache).toMatchObject({ customers: [{ id: 'c1' }] });
    expect(local.data.has(LEGACY_OFFLINE_KEY)).toBe(false);
  });

  it('replaces a record of another version, and drops settled failures on load', async () => {
    const stale = createOfflineStore({ host: null, database: recordIO({ version: 2, cache: { sales: [1] } }), local: safeStorage(memoryStorage()) });
    expect((await stale.load()).cache.sales).toEqual([]);

    const failed = [
      { id: 'a', action: 'createSale', args: [{}], createdAt: '', lastError: 'Sale was already processed' },
      { id: 'b', action: 'createSale', args: [{}], createdAt: '', lastError: 'Недостаточно остатка' },
    ];
    const database = recordIO({ version: 1, cache: {}, queue: [], failedQueue: failed, idMap: {} });
    const store = createOfflineStore({ host: null, database, local: safeStorage(memoryStorage()) });
    expect((await store.load()).failedQueue.map((entry) => entry.id)).toEqual(['b']);
    expect(database.writes).toHaveLength(1);
  });
});

describe('local ids and sale numbers', () => {
  it.each([
    ['local-sale-1-abcdef', true],
    ['sale-3f2a', true],
    ['1234', false],
    [1234, false],
  ])('%s counts as local: %s', (id, expected) => expect(isLocalId(id)).toBe(expected));

  it('makes ids of the documented shape', () => {
    expect(newLocalId('shift', 1765792800000, () => 0.5)).toBe('local-shift-1765792800000-iiiiii');
  });

  it('numbers local sales after the highest number in creation order, and server sales by their id', () => {
    const sales = [
      { id: 'local-sale-2-bbbbbb', number: '', createdAt: '2026-12-15T10:02:00Z' },
      { id: '41', number: '#40', createdAt: '' },
      { id: '45', number: '', createdAt: '' },
      { id: 'local-sale-1-aaaaaa', number: '', createdAt: '2026-12-15T10:01:00Z' },
    ];
    expect(renumberSales(sales)?.map((sale) => [sale.id, sale.number])).toEqual([
      ['local-sale-2-bbbbbb', '47'],
      ['41', '#40'],
      ['45', '45'],
      ['local-sale-1-aaaaaa', '46'],
    ]);
    expect(renumberSales([{ id: '41', number: '40', createdAt: '' }])).toBeNull();
  });
});
