import { isNetworkTypeFailure } from '../api/errors';
import { queryString, type JsonObject, type RequestFn } from '../api/request';
import { mapCategory } from '../../domain/catalog/category';
import { mapProduct, type Product } from '../../domain/catalog/product';
import { mapCustomer } from '../../domain/customer/customer';
import { mapFinanceWorkspace, type FinanceWorkspace } from '../../domain/finance/financeWorkspace';
import { mapLoyaltyRule } from '../../domain/loyalty/loyaltyRule';
import { mapCurrencyConfig, type CurrencyConfig } from '../../domain/money/currency';
import { mapJournalSale, type JournalSale } from '../../domain/sale/journalSale';
import { isObject } from '../../domain/shared/json';
import { mapShift, type Shift } from '../../domain/shift/shiftRecord';
import { PRODUCT_CACHE_LIMIT, type OfflineCache, type Row } from '../offline/cache';
import { isLocalId } from '../offline/record';
import type { DataService, ReadOptions } from './dataService';
import { fullRefreshTasks, REFRESHED_RESOURCES, touchedRefreshTasks, type RefreshedResource } from './refreshedResources';

// The shop's data as screens read it, each through the offline copy with its own options. What the
// till changes offline (products, sales, customers, the shift, the finance workspace) is mapped
// into the domain's records once, as the backend's answer arrives, and the copy holds those; the
// other lists stay as the backend sends them.

export interface ShopContext {
  branchId: string;
  registerId: string;
  userId: string;
  sourceClientId: string;
}

const list = (answer: JsonObject, key: string): Row[] => {
  const value = answer[key];
  return Array.isArray(value) ? value.filter(isObject) : [];
};
const recordOrNull = (value: unknown): Row | null => (isObject(value) ? value : null);
const asIs = (json: Row): Row => json;

// The fields of the copy that hold a list.
type ListField = { [K in keyof OfflineCache]-?: OfflineCache[K] extends readonly unknown[] ? K : never }[keyof OfflineCache];

export interface ProductPage {
  products: Product[];
  total: number;
}

// The screen asks for pages past the copy's cap; it stops here whatever the total says.
const CATALOG_CEILING = 10_000;
const CATALOG_PAGE = 200;

// The branch the copy's products belong to, or '' when the copy does not say.
const productBranch = (cache: OfflineCache): string => cache.productCacheScope?.branchId ?? '';

// A page of the catalog takes the place in the copy's list of what it replaces: from where the
// copy had its first product to where it had its last (its own offsets when the copy had neither),
// so products that moved between pages are neither lost nor kept twice. The products after it stay
// until their own page arrives, so a refresh cut short by the backend going away keeps the rest of
// the catalog; the last page ends the list.
export function mergeProductPage<T extends { id: string }>(known: readonly T[], page: readonly T[], offset: number, total: number): T[] {
  const fresh = new Set(page.map((product) => product.id));
  const stale = (list: readonly T[]) => list.filter((product) => !fresh.has(product.id));
  const at = (product: T | undefined) => (product ? known.findIndex((entry) => entry.id === product.id) : -1);
  const first = at(page[0]);
  const last = at(page[page.length - 1]);
  const start = first >= 0 ? Math.min(first, offset) : offset;
  const end = last >= 0 ? last + 1 : offset + page.length;
  const after = offset + page.length >= total ? [] : stale(known.slice(Math.max(start, end)));
  return [...stale(known.slice(0, start)), ...page, ...after].slice(0, PRODUCT_CACHE_LIMIT);
}

// The copy's products answer for the branch they were loaded for only.
export function cachedProductsFor(cache: OfflineCache, branchId: string): Product[] | null {
  const products = cache.products;
  const scope = productBranch(cache);
  return scope === '' || scope === branchId ? products : null;
}

// The backend's journal, with the sales this till recorded offline that the backend does not have
// yet (told by their clientSaleId): their money is in the drawer and their goods off the shelf.
export function withPendingSales(fresh: readonly JournalSale[], known: readonly JournalSale[]): JournalSale[] {
  const arrived = new Set(fresh.map((sale) => sale.clientSaleId).filter((key) => key !== ''));
  const pending = known.filter((sale) => sale.offlinePending && isLocalId(sale.id) && !arrived.has(sale.clientSaleId));
  return [...pending, ...fresh];
}

// The copy holds one shift: it answers only for the register it was opened on.
export function cachedShiftFor(cache: OfflineCache, registerId: string): Shift | null {
  const shift = cache.shift;
  if (!shift) return null;
  return shift.registerId === null || shift.registerId === registerId ? shift : null;
}

// `backendUrl` is the backend's address, against which product images are made absolute.
export function createShopData(service: DataService, request: RequestFn, loopback: boolean, backendUrl: () => string = () => '') {
  const pick = (normal: number, local: number) => (loopback ? local : normal);

  // A list of the copy read through it; the backend's records are mapped with `map` on arrival.
  const cachedList =
    <K extends ListField>(path: string, key: string, field: K, map: (json: Row) => OfflineCache[K][number], options: ReadOptions = {}) =>
    () =>
      service.read<OfflineCache[K]>(
        {
          remote: async () => list(await request(path), key).map(map) as OfflineCache[K],
          write: (cache, value) => void (cache[field] = value),
          read: (cache) => cache[field],
        },
        options,
      );

  const productsPage = (context: ShopContext, page: { limit: number; offset: number; q?: string; category?: string }) =>
    service.read<ProductPage>(
      {
        remote: async () => {
          const answer = await request(
            '/products' +
              queryString({
                branchId: context.branchId,
                registerId: context.registerId,
                sourceClientId: context.sourceClientId,
                q: page.q?.trim(),
                category: page.category === 'Все' ? undefined : page.category,
                limit: page.limit,
                offset: page.offset,
                sort: 'name',
                direction: 'asc',
              }),
          );
          const products = list(answer, 'products').map((product) => mapProduct(product, { backendUrl: backendUrl() }));
          return { products, total: Number(answer.total ?? 0) };
        },
        write: (cache, value) => {
          // An empty answer with total 0 leaves the copy alone; only the plain pages feed it.
          if ((value.products.length === 0 && value.total === 0) || page.q || (page.category && page.category !== 'Все')) return;
          const known = cachedProductsFor(cache, context.branchId) ?? [];
          cache.products = mergeProductPage(known, value.products, page.offset, value.total);
          cache.productCatalogTotal = value.total;
          cache.productCacheScope = { organizationId: cache.productCacheScope?.organizationId ?? '', branchId: context.branchId };
        },
        read: (cache) => {
          const products = cachedProductsFor(cache, context.branchId);
          if (!products) return null;
          const needle = page.q?.trim().toLowerCase() ?? '';
          const matching = products.filter(
            (product) =>
              (!needle || product.name.toLowerCase().includes(needle)) &&
              (!page.category || page.category === 'Все' || product.category === page.category),
          );
          return { products: matching.slice(page.offset, page.offset + page.limit), total: matching.length };
        },
      },
      { forceRemote: true, timeoutMs: pick(5000, 8000) },
    );

  const reads = {
    getStores: cachedList('/branches', 'branches', 'stores', asIs, { forceRemote: true, timeoutMs: pick(2500, 4000) }),
    getRegisters: (branchId: string) =>
      cachedList('/pos/registers' + queryString({ branchId }), 'registers', 'registers', asIs, { preferCache: true })(),
    getProductCategories: (branchId: string) =>
      cachedList('/categories' + queryString({ branchId }), 'categories', 'productCategories', (category) => mapCategory(category, backendUrl()))(),
    getSales: (branchId?: string) =>
      service.read<JournalSale[]>({
        remote: async () => list(await request('/sales' + queryString({ branchId })), 'sales').map(mapJournalSale),
        write: (cache, value) => void (cache.sales = withPendingSales(value, cache.sales)),
        read: (cache) => cache.sales,
      }),
    // Balances decide what a receipt may take in bonuses or on credit: read fresh while the backend
    // answers, the copy only without it.
    getCustomers: cachedList('/clients', 'clients', 'customers', mapCustomer, { forceRemote: true, timeoutMs: pick(5000, 8000) }),
    getPriceLists: cachedList('/client-price-lists', 'priceLists', 'priceLists', asIs, { forceRemote: true, timeoutMs: pick(8000, 5000) }),
    getLoyaltyRules: cachedList('/pos/loyalty', 'rules', 'loyaltyRules', mapLoyaltyRule),
    getPaymentMethods: cachedList('/payment-methods', 'paymentMethods', 'paymentMethods', asIs, { forceRemote: true }),
    getCurrencyConfig: () =>
      service.read<CurrencyConfig | null>({
        remote: async () => {
          const { config } = await request('/currency/config');
          return isObject(config) ? mapCurrencyConfig(config) : null;
        },
        write: (cache, value) => void (cache.currencyConfig = value),
        read: (cache) => cache.currencyConfig,
      }),
    // Prefers the copy; after the till opened or closed a shift the caller asks for the backend.
    getShiftSummary: (context: Pick<ShopContext, 'branchId' | 'registerId' | 'userId'>, options: { forceRemote?: boolean } = {}) =>
      service.read<Shift | null>(
        {
          remote: async () => {
            const answer = await request('/shifts/current' + queryString({ storeId: context.branchId, registerId: context.registerId, userId: context.userId || undefined }));
            return isObject(answer.shift) ? mapShift(answer.shift) : null;
          },
          write: (cache, value) => void (cache.shift = value),
          read: (cache) => cachedShiftFor(cache, context.registerId),
        },
        options.forceRemote ? { forceRemote: true } : { preferCache: true },
      ),
    getFinanceWorkspace: (branchId: string) =>
      service.read<FinanceWorkspace>(
        {
          remote: async () => mapFinanceWorkspace(await request('/finance' + queryString({ branchId }))),
          write: (cache, value) => void (cache.financeWorkspace = value),
          read: (cache) => cache.financeWorkspace,
        },
        { forceRemote: true, timeoutMs: 12_000, revalidate: true },
      ),
    getReceiptSettings: (branchId: string, options: { forceRemote?: boolean } = {}) =>
      service.read<Row | null>(
        {
          remote: async () => recordOrNull((await request('/receipt-settings' + queryString({ branchId }))).settings),
          write: (cache, value) => {
            if (value) cache.receiptSettingsByBranch = { ...cache.receiptSettingsByBranch, [branchId || '__global__']: value };
          },
          read: (cache) => cache.receiptSettingsByBranch[branchId || '__global__'] ?? null,
        },
        options.forceRemote ? { forceRemote: true, timeoutMs: 12_000 } : { preferCache: true },
      ),
    getProductsPage: productsPage,
  };

  // Every product of the branch, in pages by name, until the total or the ceiling; each page passes
  // through the copy, so without the backend the copy answers.
  const catalog = async (context: ShopContext, ceiling = CATALOG_CEILING): Promise<Product[]> => {
    const products: Product[] = [];
    for (let offset = 0; offset < ceiling; offset += CATALOG_PAGE) {
      const page = await productsPage(context, { limit: CATALOG_PAGE, offset });
      products.push(...page.products);
      if (offset + page.products.length >= page.total || page.products.length === 0) break;
    }
    return products;
  };
  const allProducts = (context: ShopContext) => catalog(context, PRODUCT_CACHE_LIMIT);

  return { ...reads, catalog, allProducts };
}

export type ShopData = ReturnType<typeof createShopData>;

// Runs tasks at most `limit` at a time. A part the backend refuses leaves that part of the copy
// as it was; a network-type failure is raised after all have settled, as the backend is away.
export async function runLimited(tasks: (() => Promise<unknown>)[], limit = 4): Promise<void> {
  let index = 0;
  const unreachable: Error[] = [];
  const worker = async () => {
    while (index < tasks.length) {
      const task = tasks[index++];
      await task?.().catch((error: unknown) => {
        if (isNetworkTypeFailure(error)) unreachable.push(error as Error);
        else console.warn('Offline copy: a part was not refreshed', error);
      });
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, tasks.length) }, worker));
  const [first] = unreachable;
  if (first) throw first;
}

// Keeps the copy fresh: every part on a full refresh, the parts sent actions made stale after a flush.
export function createCacheRefresher(
  service: Pick<DataService, 'reload'>,
  data: ShopData,
  context: () => ShopContext | null,
  resources: readonly RefreshedResource[] = REFRESHED_RESOURCES,
) {
  return {
    async refreshAll() {
      const till = context();
      await service.reload(() => runLimited(fullRefreshTasks(resources, data, till)));
    },
    async refreshTouched(actions: ReadonlySet<string>) {
      const till = context();
      if (!till) return;
      await service.reload(() => runLimited(touchedRefreshTasks(resources, data, till, actions)));
    },
  };
}
