import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../api/errors';
import type { RequestFn } from '../api/request';
import { mapJournalSale } from '../../domain/sale/journalSale';
import { readCache, type Row } from '../offline/cache';
import { createOfflineStore } from '../offline/offlineStore';

type Json = Row;
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { createSyncStatusStore } from '../sync/syncStatusStore';
import { createDataService } from './dataService';
import { createReachability } from './reachability';
import { REFRESHED_RESOURCES } from './refreshedResources';
import { cachedShiftFor, createCacheRefresher, createShopData, mergeProductPage, runLimited, withPendingSales } from './shopData';

const product = (id: number, name = `P${String(id).padStart(4, '0')}`): Json => ({ id, name, stock: 5 });
// Product ids as the backend sends them (numbers); the copy holds them as texts.
const ids = (list: readonly { id?: unknown }[]) => list.map((item) => Number(item.id));
const saleIds = (list: readonly { id: string }[]) => list.map((item) => item.id);

// A backend of one shop that can go away, in front of a real data service and offline store.
function shop(products: Json[]) {
  const backend = { down: false, downAfter: Infinity, calls: 0, paths: [] as string[], products, shift: null as Json | null, sales: [] as Json[] };
  const request = (async (path: string) => {
    backend.calls += 1;
    if (backend.down || backend.calls > backend.downAfter) throw new ApiConnectionError();
    const url = new URL(path, 'http://till');
    backend.paths.push(url.pathname);
    if (url.pathname === '/products') {
      const offset = Number(url.searchParams.get('offset'));
      const limit = Number(url.searchParams.get('limit'));
      return { products: backend.products.slice(offset, offset + limit), total: backend.products.length };
    }
    if (url.pathname === '/shifts/current') return { shift: backend.shift };
    if (url.pathname === '/sales') return { sales: backend.sales };
    throw new ApiHttpError(404, 'Not found');
  }) as RequestFn;
  const store = createOfflineStore({ host: null, database: { read: async () => null, write: async () => undefined }, local: safeStorage(memoryStorage()) });
  let now = 0;
  const reach = createReachability({ loopback: true, now: () => now, browserOnline: () => true, timers: { setTimeout: (() => 0) as never, clearTimeout: () => undefined } });
  const service = createDataService({
    store,
    reach,
    status: createSyncStatusStore({ local: safeStorage(memoryStorage()) }),
    runtime: 'browser',
    offlineModeEnabled: () => true,
    scheduleFlush: () => undefined,
  });
  const data = createShopData(service, request, true);
  const goAway = () => {
    backend.down = true;
  };
  const comeBack = () => {
    backend.down = false;
    backend.downAfter = Infinity;
    now += 10_000;
  };
  return { backend, data, service, store, goAway, comeBack, cache: async () => (await store.current()).cache };
}

const till = (branchId = 'b1', registerId = 'r1') => ({ branchId, registerId, userId: 'u1', sourceClientId: 'c1' });

describe('whole-copy refresh', () => {
  it('runs at most four parts at once and keeps going past a refused part', async () => {
    let running = 0;
    let peak = 0;
    const done: number[] = [];
    const part = (index: number, failure?: Error) => async () => {
      running += 1;
      peak = Math.max(peak, running);
      await new Promise((resolve) => setTimeout(resolve, 5));
      running -= 1;
      if (failure) throw failure;
      done.push(index);
    };
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const tasks = Array.from({ length: 9 }, (_, index) => part(index, index === 2 ? new ApiHttpError(404, 'Not found') : undefined));
    await expect(runLimited(tasks)).resolves.toBeUndefined();
    expect(peak).toBe(4);
    expect(done).toHaveLength(8);
  });

  it('raises a network-type failure after every part has had its turn', async () => {
    const later = vi.fn(async () => undefined);
    await expect(runLimited([async () => Promise.reject(new ApiConnectionError()), later], 1)).rejects.toBeInstanceOf(ApiConnectionError);
    expect(later).toHaveBeenCalled();
  });

  // The GET routes the backend registers, read from its sources, so a refresh of a part it does
  // not offer (a 404 on every sync) fails here.
  const backendRoutes = () => {
    const dir = fileURLToPath(new URL('../../../../backend/src/routes/', import.meta.url));
    const sources = readdirSync(dir).filter((name) => name.endsWith('.cpp'));
    return new Set(sources.flatMap((name) => [...readFileSync(dir + name, 'utf8').matchAll(/router\.get\("\/api(\/[^"]+)"/g)].map((match) => match[1])));
  };

  it('a full refresh asks once for each listed part, and only for routes the backend registers', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { backend, data, service } = shop([]);
    await createCacheRefresher(service, data, () => till()).refreshAll();
    expect(backend.paths).toHaveLength(REFRESHED_RESOURCES.length);
    expect(new Set(backend.paths).size).toBe(backend.paths.length);
    const offered = backendRoutes();
    expect(backend.paths.filter((path) => !offered.has(path))).toEqual([]);
  });

  it('before a register is chosen the refresh leaves out the till\'s own parts', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { backend, data, service } = shop([]);
    await createCacheRefresher(service, data, () => null).refreshAll();
    expect(backend.paths).toHaveLength(REFRESHED_RESOURCES.filter((resource) => resource.scope === 'shop').length);
    expect(backend.paths).not.toContain('/shifts/current');
    expect(backend.paths).not.toContain('/products');
  });

  it.each([
    ['createFinanceOperation', ['/finance']],
    ['createSale', ['/sales', '/clients', '/products', '/shifts/current']],
    ['openShift', ['/shifts/current']],
    ['createOrder', ['/products']],
  ])('after sending %s it refreshes only the parts that made stale', async (action, paths) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { backend, data, service } = shop([]);
    await createCacheRefresher(service, data, () => till()).refreshTouched(new Set([action]));
    expect([...backend.paths].sort()).toEqual([...paths].sort());
  });
});

describe('catalog pages in the offline copy', () => {
  it.each([
    ['the first page of an empty copy', [], [1, 2], 0, 5, [1, 2]],
    ['the first page keeps the later products until their page comes', [1, 2, 3, 4], [1, 2], 0, 4, [1, 2, 3, 4]],
    ['a later page takes its place', [1, 2, 3, 4, 5], [3, 9], 2, 5, [1, 2, 3, 9, 5]],
    ['the last page ends the list', [1, 2, 3, 4, 5], [3], 2, 3, [1, 2, 3]],
    ['a product that moved onto this page is not kept twice', [1, 2, 3, 4], [1, 3], 0, 3, [1, 3, 4]],
    ['the first page of a catalog with one product', [1, 2, 3], [7], 0, 1, [7]],
  ])('%s', (_name, known, page, offset, total, expected) => {
    const entry = (id: number) => ({ id: String(id) });
    expect(ids(mergeProductPage(known.map(entry), page.map(entry), offset, total))).toEqual(expected);
  });

  it('answers the whole catalog from the copy without the backend, also after a refresh cut short', async () => {
    const { backend, data, goAway, comeBack } = shop(Array.from({ length: 450 }, (_, at) => product(at + 1)));
    expect(await data.catalog(till())).toHaveLength(450);
    goAway();
    expect(ids(await data.catalog(till()))).toEqual(ids(backend.products));

    // The backend answers the first page of a changed catalog and goes away before the second.
    comeBack();
    backend.products = [product(0, 'A new one'), ...backend.products];
    backend.downAfter = backend.calls + 1;
    const partial = await data.catalog(till());
    expect(partial[0]?.name).toBe('A new one');
    expect(new Set(ids(partial)).size).toBe(partial.length);
    expect(partial).toHaveLength(451);
  });

  it('does not answer one branch with the catalog of another', async () => {
    const { data, goAway } = shop([product(1), product(2)]);
    await data.catalog(till('b1'));
    goAway();
    await expect(data.catalog(till('b2'))).rejects.toBeInstanceOf(ApiConnectionError);
    expect(ids(await data.catalog(till('b1')))).toEqual([1, 2]);
  });

  it('keeps a branch catalog whose backend answers with nothing at all', async () => {
    const { backend, data, goAway, comeBack } = shop([product(1)]);
    await data.catalog(till());
    comeBack();
    backend.products = [];
    await data.catalog(till());
    goAway();
    expect(ids(await data.catalog(till()))).toEqual([1]);
  });
});

describe('the shift in the offline copy', () => {
  it.each([
    ['the shift of this register', { id: 's1', registerId: 'r1' }, 's1'],
    ['a shift that names no register', { id: 's1' }, 's1'],
    ['the shift of another register', { id: 's1', registerId: 'r2' }, null],
    ['no shift', null, null],
  ])('%s', (_name, shift, expected) => {
    expect(cachedShiftFor(readCache({ shift }), 'r1')?.id ?? null).toBe(expected);
  });

  it('answers from the copy at once, and from the backend when asked after a change', async () => {
    const { backend, data } = shop([]);
    backend.shift = { id: 's1', registerId: 'r1', status: 'open' };
    expect(await data.getShiftSummary(till())).toMatchObject({ status: 'open' });
    backend.shift = { id: 's1', registerId: 'r1', status: 'closed' };
    expect(await data.getShiftSummary(till())).toMatchObject({ status: 'open' });
    expect(await data.getShiftSummary(till(), { forceRemote: true })).toMatchObject({ status: 'closed' });
  });
});

describe('the journal with sales still in the queue', () => {
  const pending = (id: string, clientSaleId: string): Json => ({ id, clientSaleId, offlinePending: true });
  it.each([
    ['a queued sale the backend does not have yet stays', [{ id: '7', clientSaleId: 'k7' }], [pending('local-sale-1-a', 'k1')], ['local-sale-1-a', '7']],
    ['a queued sale that arrived is shown once, as the backend has it', [{ id: '8', clientSaleId: 'k1' }], [pending('local-sale-1-a', 'k1')], ['8']],
    ['sales the backend no longer lists are not kept', [], [{ id: '5', clientSaleId: 'k5' }], []],
  ])('%s', (_name, fresh: Json[], known: Json[], expected) => {
    expect(saleIds(withPendingSales(fresh.map(mapJournalSale), known.map(mapJournalSale)))).toEqual(expected);
  });

  it('keeps the queued sale in the copy when the backend answers the journal without it', async () => {
    const { backend, data, store, goAway, cache } = shop([]);
    await store.update((record) => void (record.cache.sales = [mapJournalSale(pending('local-sale-1-a', 'k1'))]));
    backend.sales = [{ id: '7', clientSaleId: 'k7' }];
    expect(saleIds(await data.getSales('b1'))).toEqual(['7']);
    expect(saleIds((await cache()).sales)).toEqual(['local-sale-1-a', '7']);
    goAway();
    expect(saleIds(await data.getSales('b1'))).toEqual(['local-sale-1-a', '7']);
  });
});
