import { isNetworkTypeFailure } from '../api/errors';
import { queryString, type JsonObject, type RequestFn } from '../api/request';
import type { Json } from '../offline/record';
import { PRODUCT_CACHE_LIMIT } from '../offline/record';
import type { DataService, ReadOptions } from './dataService';

// The shop's data as screens read it, each through the offline copy with its own options. Records
// stay as the backend sends them; screens map them with the domain's mappers.

export interface ShopContext {
  branchId: string;
  registerId: string;
  userId: string;
  sourceClientId: string;
}

const list = (answer: JsonObject, key: string): Json[] => {
  const value = answer[key];
  return Array.isArray(value) ? value.filter((item): item is Json => typeof item === 'object' && item !== null) : [];
};
const listIn = (cache: Json, field: string): Json[] | null => (Array.isArray(cache[field]) ? (cache[field] as Json[]) : null);
const orNull = <T>(value: T[] | null): T[] | null => (value && value.length > 0 ? value : value);

export interface ProductPage {
  products: Json[];
  total: number;
}

export function createShopData(service: DataService, request: RequestFn, loopback: boolean) {
  const pick = (normal: number, local: number) => (loopback ? local : normal);

  const cachedList = (path: string, key: string, field: string, options: ReadOptions) => () =>
    service.read<Json[]>(
      {
        remote: async () => list(await request(path), key),
        write: (cache, value) => void (cache[field] = value),
        read: (cache) => orNull(listIn(cache, field)),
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
          return { products: list(answer, 'products'), total: Number(answer.total ?? 0) };
        },
        write: (cache, value) => {
          // An empty answer with total 0 leaves the copy alone; only the plain first pages feed it.
          if ((value.products.length === 0 && value.total === 0) || page.q || (page.category && page.category !== 'Все')) return;
          const known = page.offset === 0 ? [] : listIn(cache, 'products') ?? [];
          cache.products = [...known, ...value.products].slice(0, PRODUCT_CACHE_LIMIT);
          cache.productCatalogTotal = value.total;
          cache.productCacheScope = { branchId: context.branchId };
        },
        read: (cache) => {
          const products = listIn(cache, 'products');
          if (!products) return null;
          const needle = page.q?.trim().toLowerCase() ?? '';
          const matching = products.filter(
            (product) =>
              (!needle || (typeof product.name === 'string' && product.name.toLowerCase().includes(needle))) &&
              (!page.category || page.category === 'Все' || product.category === page.category),
          );
          return { products: matching.slice(page.offset, page.offset + page.limit), total: matching.length };
        },
      },
      { forceRemote: true, timeoutMs: pick(5000, 8000) },
    );

  const reads = {
    getStores: cachedList('/branches', 'branches', 'stores', { forceRemote: true, timeoutMs: pick(2500, 4000) }),
    getRegisters: (branchId: string) =>
      cachedList('/pos/registers' + queryString({ branchId }), 'registers', 'registers', { preferCache: true })(),
    getProductCategories: (branchId: string) =>
      cachedList('/categories' + queryString({ branchId }), 'categories', 'productCategories', {})(),
    getReadyBouquets: cachedList('/bouquets', 'bouquets', 'bouquets', { preferCache: true }),
    getSales: cachedList('/sales', 'sales', 'sales', {}),
    getOrders: cachedList('/orders', 'orders', 'orders', { forceRemote: true, timeoutMs: pick(2500, 4000) }),
    getCustomers: cachedList('/clients', 'clients', 'customers', { preferCache: true }),
    getPriceLists: cachedList('/client-price-lists', 'priceLists', 'priceLists', { forceRemote: true, timeoutMs: pick(8000, 5000) }),
    getLoyaltyRules: cachedList('/pos/loyalty', 'rules', 'loyaltyRules', {}),
    getPaymentMethods: cachedList('/payment-methods', 'paymentMethods', 'paymentMethods', { forceRemote: true }),
    getCurrencyConfig: () =>
      service.read<Json>({
        remote: async () => (await request('/currency/config')).config as Json,
        write: (cache, value) => void (cache.currencyConfig = value),
        read: (cache) => (cache.currencyConfig as Json | null) ?? null,
      }),
    getShiftSummary: (context: Pick<ShopContext, 'branchId' | 'registerId' | 'userId'>) =>
      service.read<Json | null>(
        {
          remote: async () =>
            ((await request('/shifts/current' + queryString({ storeId: context.branchId, registerId: context.registerId, userId: context.userId })))
              .shift as Json | null) ?? null,
          write: (cache, value) => void (cache.shift = value),
          read: (cache) => (cache.shift as Json | null) ?? null,
        },
        { preferCache: true },
      ),
    getFinanceWorkspace: (branchId: string) =>
      service.read<Json>(
        {
          remote: async () => {
            const answer = await request('/finance' + queryString({ branchId }));
            const body = (answer.finance as JsonObject | undefined) ?? answer;
            return { categories: list(body, 'categories'), balances: list(body, 'balances'), operations: list(body, 'operations') };
          },
          write: (cache, value) => void (cache.financeWorkspace = value),
          read: (cache) => (cache.financeWorkspace as Json | null) ?? null,
        },
        { forceRemote: true, timeoutMs: 12_000, revalidate: true },
      ),
    getReceiptSettings: (branchId: string, options: { forceRemote?: boolean } = {}) =>
      service.read<Json>(
        {
          remote: async () => (await request('/receipt-settings' + queryString({ branchId }))).settings as Json,
          write: (cache, value) => {
            cache.receiptSettingsByBranch = { ...(cache.receiptSettingsByBranch as Json), [branchId || '__global__']: value };
          },
          read: (cache) => ((cache.receiptSettingsByBranch as Json)[branchId || '__global__'] as Json | undefined) ?? null,
        },
        options.forceRemote ? { forceRemote: true, timeoutMs: 12_000 } : { preferCache: true },
      ),
    getProductsPage: productsPage,
  };

  // Every product of the branch for the copy: pages of 200 by name until the total or the cap.
  const allProducts = async (context: ShopContext) => {
    for (let offset = 0; offset < PRODUCT_CACHE_LIMIT; offset += 200) {
      const page = await productsPage(context, { limit: 200, offset });
      if (offset + page.products.length >= page.total || page.products.length === 0) return;
    }
  };

  return { ...reads, allProducts };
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

const TOUCHES: [string[], (keyof ShopData)[]][] = [
  [['createBouquet', 'updateBouquet', 'sellBouquet', 'createSale', 'createHeldReceipt', 'restoreHeldReceipt', 'deleteHeldReceipt', 'createProduct', 'updateProduct', 'createReturn', 'createOrder', 'updateOrderStatus'], ['allProducts']],
  [['createProduct', 'updateProduct', 'createProductCategory', 'updateProductCategory'], ['getProductCategories']],
  [['createBouquet', 'updateBouquet', 'sellBouquet', 'createSale', 'createReturn', 'createOrder', 'updateOrderStatus'], ['getReadyBouquets']],
  [['createSale', 'createReturn'], ['getSales']],
  [['createOrder', 'updateOrderStatus'], ['getOrders']],
  [['createCustomer', 'updateCustomer', 'createCustomerDebtPayment', 'createSale', 'createReturn'], ['getCustomers']],
  [['createFinanceBalance', 'createFinanceOperation'], ['getFinanceWorkspace']],
  [['updateReceiptSettings'], ['getReceiptSettings']],
  [['createSale', 'createReturn', 'createCustomerDebtPayment', 'openShift', 'closeShift'], ['getShiftSummary']],
];

export function createCacheRefresher(service: Pick<DataService, 'reload'>, data: ShopData, context: () => ShopContext | null) {
  const task = (name: keyof ShopData, ctx: ShopContext): (() => Promise<unknown>) => {
    switch (name) {
      case 'allProducts':
        return () => data.allProducts(ctx);
      case 'getProductCategories':
        return () => data.getProductCategories(ctx.branchId);
      case 'getRegisters':
        return () => data.getRegisters(ctx.branchId);
      case 'getFinanceWorkspace':
        return () => data.getFinanceWorkspace(ctx.branchId);
      case 'getReceiptSettings':
        return () => data.getReceiptSettings(ctx.branchId, { forceRemote: true });
      case 'getShiftSummary':
        return () => data.getShiftSummary(ctx);
      default: {
        const read = data[name] as () => Promise<unknown>;
        return () => read();
      }
    }
  };
  return {
    async refreshAll() {
      const ctx = context();
      const names: (keyof ShopData)[] = ['getStores', 'getReadyBouquets', 'getSales', 'getOrders', 'getCustomers', 'getPriceLists', 'getLoyaltyRules', 'getPaymentMethods', 'getCurrencyConfig'];
      if (ctx) names.push('getRegisters', 'getProductCategories', 'allProducts', 'getShiftSummary', 'getReceiptSettings', 'getFinanceWorkspace');
      await service.reload(() =>
        runLimited(names.map((name) => (ctx ? task(name, ctx) : () => (data[name] as () => Promise<unknown>)()))),
      );
    },
    async refreshTouched(actions: ReadonlySet<string>) {
      const ctx = context();
      if (!ctx) return;
      const names = new Set<keyof ShopData>();
      for (const [triggers, reads] of TOUCHES) {
        if (triggers.some((action) => actions.has(action))) reads.forEach((name) => names.add(name));
      }
      await service.reload(() => runLimited([...names].map((name) => task(name, ctx))));
    },
  };
}
