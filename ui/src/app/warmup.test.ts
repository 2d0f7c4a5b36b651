import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { sellingKeys } from '../core/selling';
import { mapProduct } from '../domain/catalog/product';
import { startWarmup, type WarmupDeps } from './warmup';

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

// A shop whose calls are logged and answer after a tick, with a catalog of `size` products.
function fakeShop(size: number) {
  const calls: string[] = [];
  let inFlight = 0;
  let mostInFlight = 0;
  const answer = async <T>(call: string, value: T): Promise<T> => {
    calls.push(call);
    inFlight += 1;
    mostInFlight = Math.max(mostInFlight, inFlight);
    await new Promise((resolve) => setTimeout(resolve, 1));
    inFlight -= 1;
    return value;
  };
  const catalog = Array.from({ length: size }, (_, index) => mapProduct({ id: index + 1 }, { backendUrl: '' }));
  const shop: WarmupDeps['shop'] = {
    getProductsPage: (_till, page) =>
      answer(`products ${page.offset}+${page.limit}`, { products: catalog.slice(page.offset, page.offset + page.limit), total: size }),
    getProductCategories: (branchId) => answer(`categories ${branchId}`, []),
    getCurrencyConfig: () => answer('currency', null),
    getShiftSummary: () => answer('shift', null),
    getFinanceWorkspace: (branchId) => answer(`finance ${branchId}`, { categories: [], balances: [], operations: [] }),
  };
  return { shop, calls, mostInFlight: () => mostInFlight };
}

let tills = 0;
// Each case its own register, so runs of different cases never share the in-flight guard.
const till = () => ({ branchId: 'b1', registerId: `r${++tills}`, userId: 'u1', sourceClientId: 'c1' });

describe('the warm-up after sign-in', () => {
  it.each([
    {
      case: 'standard: a catalog within 600 is read in pages of 200 and cached whole, with shift and finance',
      profile: 'standard' as const,
      size: 450,
      finance: true,
      calls: ['products 0+200', 'categories b1', 'currency', 'products 200+200', 'shift', 'finance b1', 'products 400+200'],
      cachedProducts: 450,
      concurrency: 3,
    },
    {
      case: 'standard: a larger catalog stops at 600 and is left to the sales screen',
      profile: 'standard' as const,
      size: 700,
      finance: true,
      calls: ['products 0+200', 'categories b1', 'currency', 'products 200+200', 'shift', 'finance b1', 'products 400+200'],
      cachedProducts: undefined,
      concurrency: 3,
    },
    {
      case: 'standard: no finance workspace for an employee who may not see it',
      profile: 'standard' as const,
      size: 10,
      finance: false,
      calls: ['products 0+200', 'categories b1', 'currency', 'shift'],
      cachedProducts: 10,
      concurrency: 3,
    },
    {
      case: 'low: one page of 80, one task at a time, no shift or finance',
      profile: 'low' as const,
      size: 50,
      finance: true,
      calls: ['products 0+80', 'categories b1', 'currency'],
      cachedProducts: 50,
      concurrency: 1,
    },
    {
      case: 'low: a catalog over 80 is not cached',
      profile: 'low' as const,
      size: 81,
      finance: true,
      calls: ['products 0+80', 'categories b1', 'currency'],
      cachedProducts: undefined,
      concurrency: 1,
    },
  ])('$case', async ({ profile, size, finance, calls, cachedProducts, concurrency }) => {
    const fake = fakeShop(size);
    const queryClient = new QueryClient();
    const place = till();
    startWarmup({ shop: fake.shop, till: place, profile, canViewFinance: finance }, queryClient);
    await settle();
    expect([...fake.calls].sort()).toEqual([...calls].sort());
    expect(fake.mostInFlight()).toBeLessThanOrEqual(concurrency);
    expect(queryClient.getQueryData<unknown[]>(sellingKeys.products(place))?.length).toBe(cachedProducts);
    expect(queryClient.getQueryState(sellingKeys.categories('b1'))?.status).toBe('success');
  });

  it('runs once per branch, register and employee at a time, and again once done', async () => {
    const fake = fakeShop(5);
    const queryClient = new QueryClient();
    const place = till();
    const deps = { shop: fake.shop, till: place, profile: 'low' as const, canViewFinance: false };
    startWarmup(deps, queryClient);
    startWarmup(deps, queryClient);
    await settle();
    expect(fake.calls).toHaveLength(3);
    // The catalog is read again; categories and currency are still fresh.
    startWarmup(deps, queryClient);
    await settle();
    expect(fake.calls.slice(3)).toEqual(['products 0+80']);
  });

  it('keeps a catalog the sales screen already holds and survives failing calls', async () => {
    const fake = fakeShop(3);
    fake.shop.getCurrencyConfig = () => Promise.reject(new Error('offline'));
    const queryClient = new QueryClient();
    const place = till();
    queryClient.setQueryData(sellingKeys.products(place), [{ id: 'held' }]);
    startWarmup({ shop: fake.shop, till: place, profile: 'standard', canViewFinance: false }, queryClient);
    await settle();
    expect(queryClient.getQueryData(sellingKeys.products(place))).toEqual([{ id: 'held' }]);
    expect(fake.calls).toContain('shift');
  });

  it('stops the tasks not yet started when stopped', async () => {
    const fake = fakeShop(5);
    const stop = startWarmup({ shop: fake.shop, till: till(), profile: 'low', canViewFinance: false }, new QueryClient());
    stop();
    await settle();
    expect(fake.calls).toEqual(['products 0+80']);
  });
});
