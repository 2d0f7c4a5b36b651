import { describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { readCache, type CopyScope } from './cache';
import { createOfflineStore } from './offlineStore';
import { followSessionScope, scopeCopyTo } from './scope';

// A copy of organisation 1, branch 2: its catalog, bouquets and currencies beside what the till
// recorded (a customer, a pending sale, the shift).
const storedCopy = (scope: Partial<CopyScope> | null = { organizationId: '1', branchId: '2' }) => ({
  products: [{ id: 5, name: 'Роза', stock: 4 }],
  productCatalogTotal: 1,
  productCategories: [{ id: 1, name: 'Цветы' }],
  components: [{ id: 9, name: 'Лента' }],
  bouquets: [{ id: 70, status: 'ready' }],
  currencyConfig: { baseCurrency: 'UZS', rates: { USD: 12_500 } },
  customers: [{ id: 30, name: 'Азиз' }],
  sales: [{ id: 'local-sale-1-aaaaaa', offlinePending: true }],
  shift: { id: 41, status: 'open' },
  productCacheScope: scope,
});

type Part = 'products' | 'productCategories' | 'components' | 'bouquets' | 'currencyConfig';
const CATALOG: Part[] = ['products', 'productCategories', 'components'];
const ORGANISATION: Part[] = [...CATALOG, 'bouquets', 'currencyConfig'];

describe('the copy scoped by organisation and branch', () => {
  it.each([
    ['a session of another organisation', { organizationId: '7', branchId: '2' }, ORGANISATION],
    ['another organisation with a branch of its own', { organizationId: '7', branchId: '3' }, ORGANISATION],
    ['another branch of the same organisation', { organizationId: '1', branchId: '3' }, CATALOG],
    ['the same organisation and branch', { organizationId: '1', branchId: '2' }, []],
  ] as const)('%s clears %j', (_name, session, cleared) => {
    const cache = readCache(storedCopy());
    const before = readCache(storedCopy());
    scopeCopyTo(cache, session);
    for (const part of ORGANISATION) {
      if ((cleared as readonly Part[]).includes(part)) expect(cache[part], part).toEqual(part === 'currencyConfig' ? null : []);
      else expect(cache[part], part).toEqual(before[part]);
    }
    if ((cleared as readonly Part[]).includes('products')) expect(cache.productCatalogTotal).toBeNull();
    // What the till recorded itself is kept whatever the session: it must still be sent.
    expect({ customers: cache.customers, sales: cache.sales, shift: cache.shift }).toEqual({ customers: before.customers, sales: before.sales, shift: before.shift });
    expect(cache.productCacheScope).toEqual(session);
  });

  it.each([
    // An older till wrote the branch only: the organisation is learnt without clearing anything.
    ['a copy that names its branch only', { branchId: '2' }, { organizationId: '7', branchId: '2' }, false],
    ['a copy that names no scope', null, { organizationId: '7', branchId: '2' }, false],
    // The branch is still known, and it is another.
    ['a copy that names its branch only, for another branch', { branchId: '2' }, { organizationId: '7', branchId: '3' }, true],
  ] as const)('%s', (_name, stored, session, cleared) => {
    const cache = readCache(storedCopy(stored));
    scopeCopyTo(cache, session);
    expect(cache.products.length === 0).toBe(cleared);
    expect(cache.bouquets).toHaveLength(1);
    expect(cache.productCacheScope).toEqual(session);
  });
});

describe('following the signed-in session', () => {
  function setup(organizationId: string) {
    const writes: unknown[] = [];
    const store = createOfflineStore({
      host: null,
      database: { read: async () => ({ version: 1, cache: storedCopy(), queue: [] }), write: async (value) => void writes.push(value) },
      local: safeStorage(memoryStorage()),
    });
    const session = createStore<{ store: { id: string } | null }>()(() => ({ store: null }));
    const organisation = { id: organizationId };
    const stop = followSessionScope({ session, organizationId: async () => organisation.id, store });
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    return { store, session, organisation, stop, settle, writes };
  }

  it('clears the catalog when a session of another organisation signs in, and leaves a repeated login alone', async () => {
    const { store, session, organisation, settle } = setup('7');
    session.setState({ store: { id: '2' } });
    await settle();
    const { cache } = await store.current();
    expect({ products: cache.products, bouquets: cache.bouquets, currencyConfig: cache.currencyConfig }).toEqual({ products: [], bouquets: [], currencyConfig: null });
    expect(cache.productCacheScope).toEqual({ organizationId: '7', branchId: '2' });

    // The working login is refreshed with the same branch: nothing to do.
    await store.update((record) => void (record.cache.bouquets = readCache(storedCopy()).bouquets));
    session.setState({ store: { id: '2' } });
    await settle();
    expect((await store.current()).cache.bouquets).toHaveLength(1);

    // The till is signed in to organisation 1 again.
    organisation.id = '1';
    session.setState({ store: { id: '2' } });
    await settle();
    expect((await store.current()).cache.bouquets).toEqual([]);
  });

  it('writes nothing for a session of the copy\'s own organisation and branch', async () => {
    const { store, session, settle, writes } = setup('1');
    await store.load();
    writes.length = 0;
    session.setState({ store: { id: '2' } });
    await settle();
    await store.flushPendingWrite();
    expect(writes).toEqual([]);
    expect((await store.current()).cache.products).toHaveLength(1);
  });
});
