import { describe, expect, it, vi } from 'vitest';
import { mapProduct } from '../../../domain/catalog/product';
import { ApiConnectionError, ApiHttpError } from '../../api/errors';
import type { RequestFn, RequestOptions } from '../../api/request';
import { createDataService } from '../../data/dataService';
import { createReachability } from '../../data/reachability';
import { createOfflineStore } from '../../offline/offlineStore';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createSyncStatusStore } from '../../sync/syncStatusStore';
import { createPriceResolver } from './priceListPrices';

const LIST = { id: '7', name: 'Оптовый', priceType: 'wholesale', discountPercent: 10, items: [{ productId: '2', price: 4_000 }] };

// The backend's resolve call: each product at half its id in thousands, or the answer given.
function fakeBackend(answer: (path: string, options: RequestOptions | undefined) => unknown = () => undefined) {
  const calls: Array<{ method: string; path: string; ids: string[] }> = [];
  const request = vi.fn(async (path: string, options?: RequestOptions) => {
    const method = options?.method ?? 'GET';
    const ids: string[] =
      method === 'POST'
        ? (JSON.parse(String(options?.body)) as { productIds: string[] }).productIds
        : (new URLSearchParams(path.split('?')[1]).get('productIds') ?? '').split(',').filter(Boolean);
    calls.push({ method, path: path.split('?')[0] ?? '', ids });
    const given = answer(path, options);
    if (given instanceof Error) throw given;
    return { priceList: LIST, prices: ids.map((id) => ({ productId: id, price: Number(id) * 500, source: 'discount' })) };
  }) as unknown as RequestFn;
  return { request, calls };
}

function setup(request: RequestFn, options: { token?: string | null; refresh?: () => Promise<unknown> } = {}) {
  const store = createOfflineStore({ host: null, database: { read: async () => null, write: async () => undefined }, local: safeStorage(memoryStorage()) });
  const reach = createReachability({ loopback: true, now: () => Date.parse('2026-12-15T12:00:00Z'), browserOnline: () => true });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  const service = createDataService({ store, reach, status, runtime: 'desktop', offlineModeEnabled: () => true, scheduleFlush: () => undefined });
  const refreshSession = vi.fn(options.refresh ?? (async () => undefined));
  const resolve = createPriceResolver({
    request,
    currentToken: async () => (options.token === undefined ? 'token-1' : options.token),
    refreshSession,
    service,
    branchId: () => '1',
  });
  return { resolve, refreshSession, store };
}

const ids = (count: number) => Array.from({ length: count }, (_unused, index) => String(index + 1));

describe('resolving a price list', () => {
  it.each([
    ['600 products go in chunks of 250', ids(600), [250, 250, 100]],
    ['repeats, blanks, zero, negatives and non-digits are dropped', ['5', '5', ' 6 ', '0', '-3', 'x1', '1.5', ''], [2]],
    ['no products still asks once, for the list itself', [], [0]],
  ])('%s', async (_name, productIds, sizes) => {
    const backend = fakeBackend();
    const { resolve } = setup(backend.request);
    const result = await resolve('7', productIds);
    expect(backend.calls.map((call) => [call.method, call.ids.length])).toEqual(sizes.map((size) => ['POST', size]));
    expect(result.priceList).toMatchObject({ id: '7', name: 'Оптовый' });
    expect(result.prices).toHaveLength(sizes.reduce((sum, size) => sum + size, 0));
  });

  it.each([404, 405])('asks with GET and the query when the backend answers %i to the POST', async (status) => {
    const backend = fakeBackend((_path, options) => (options?.method === 'POST' ? new ApiHttpError(status, 'нет') : undefined));
    const { resolve } = setup(backend.request);
    const result = await resolve('7', ['3', '4']);
    expect(backend.calls).toEqual([
      { method: 'POST', path: '/client-price-lists/resolve-prices', ids: ['3', '4'] },
      { method: 'GET', path: '/client-price-lists/resolve-prices', ids: ['3', '4'] },
    ]);
    expect(vi.mocked(backend.request).mock.calls[1]?.[0]).toBe('/client-price-lists/resolve-prices?priceListId=7&productIds=3%2C4');
    expect(result.prices.map((row) => row.price)).toEqual([1_500, 2_000]);
  });

  it('refreshes the session once on 401 and repeats the whole resolution', async () => {
    let expired = true;
    const backend = fakeBackend((_path, options) => {
      const body = JSON.parse(String(options?.body)) as { productIds: string[] };
      // The second chunk meets the expired session.
      return expired && body.productIds[0] === '251' ? new ApiHttpError(401, 'Сессия истекла') : undefined;
    });
    const { resolve, refreshSession } = setup(backend.request, { refresh: async () => void (expired = false) });
    const result = await resolve('7', ids(300));
    expect(refreshSession).toHaveBeenCalledTimes(1);
    expect(backend.calls.map((call) => call.ids[0])).toEqual(['1', '251', '1', '251']);
    expect(result.prices).toHaveLength(300);
  });

  it.each([
    ['the refresh fails: the first error stands', async () => Promise.reject(new Error('refresh')), 'Сессия истекла'],
    ['the refreshed session is refused again: no second refresh', async () => undefined, 'Сессия истекла'],
  ])('%s', async (_name, refresh, message) => {
    const backend = fakeBackend(() => new ApiHttpError(401, 'Сессия истекла'));
    const { resolve, refreshSession } = setup(backend.request, { refresh });
    await expect(resolve('7', ['1'])).rejects.toThrow(message);
    expect(refreshSession).toHaveBeenCalledTimes(1);
  });

  it('fails at once without a session token', async () => {
    const backend = fakeBackend();
    const { resolve } = setup(backend.request, { token: null });
    await expect(resolve('7', ['1'])).rejects.toMatchObject({ status: 401, code: 'POS_SESSION_REQUIRED', message: 'Сессия кассы истекла. Войдите снова.' });
    expect(backend.calls).toEqual([]);
  });

  it('works the prices out from the copy when the backend cannot be reached', async () => {
    const backend = fakeBackend(() => new ApiConnectionError());
    const { resolve, store } = setup(backend.request);
    await store.update((record) => {
      record.cache.priceLists = [LIST];
      record.cache.products = [
        { id: 1, name: 'Роза', price: 10_000, cost: 6_000 },
        { id: 2, name: 'Тюльпан', price: 8_000, cost: 5_000 },
        { id: 3, name: 'Лента', price: 2_000, cost: 0 },
      ].map((product) => mapProduct(product, { backendUrl: '' }));
    });
    const result = await resolve('7', ['1', '2', '3', '9']);
    expect(result.prices.map((row) => [row.productId, row.price, row.source])).toEqual([
      ['1', 5_400, 'discount'],
      ['2', 4_000, 'item'],
      ['3', 0, 'discount'],
    ]);
  });

  it('keeps the connection error when the copy does not hold the list', async () => {
    const backend = fakeBackend(() => new ApiConnectionError());
    const { resolve } = setup(backend.request);
    await expect(resolve('7', ['1'])).rejects.toBeInstanceOf(ApiConnectionError);
  });
});
