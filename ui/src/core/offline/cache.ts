import { mapCategory, type Category } from '../../domain/catalog/category';
import { mapProduct, type Product } from '../../domain/catalog/product';
import { mapCustomer, type Customer } from '../../domain/customer/customer';
import { mapFinanceWorkspace, type FinanceWorkspace } from '../../domain/finance/financeWorkspace';
import { mapLoyaltyRule, type LoyaltyRule } from '../../domain/loyalty/loyaltyRule';
import { mapCurrencyConfig, type CurrencyConfig } from '../../domain/money/currency';
import { mapJournalSale, type JournalSale } from '../../domain/sale/journalSale';
import { isObject, textOr, toNumber } from '../../domain/shared/json';
import { mapShift, type Shift } from '../../domain/shift/shiftRecord';
import { storedProduct } from './storedProduct';

// The local copy of the shop's data, typed. It is read once, when the offline record loads, into
// these fields. What the till itself changes while the backend is away (products' stock, sales,
// customers' balances, the shift, the finance workspace), the categories, loyalty rules and
// currency configuration it sells by are held as the domain's records, mapped
// with the domain's mappers on load and when a backend answer is taken in, so the copy's effects
// and the screens work on those records. The other lists stay as the backend sent them. Fields the
// till does not know stay on the object and are written back as they were.

// One record of the copy as the backend sent it.
export type Row = Record<string, unknown>;

// Which organisation and branch the catalog part of the copy belongs to ('' when not known).
export interface CopyScope {
  organizationId: string;
  branchId: string;
}

// A type rather than an interface: the copy's effects take it as a plain record.
export type OfflineCache = {
  users: Row[];
  stores: Row[];
  registers: Row[];
  products: Product[];
  productCategories: Category[];
  components: Row[];
  bouquets: Row[];
  sales: JournalSale[];
  orders: Row[];
  customers: Customer[];
  priceLists: Row[];
  loyaltyRules: LoyaltyRule[];
  paymentMethods: Row[];
  priceTagTemplates: Row[];
  resolvedPriceLists: Record<string, unknown>;
  // The branch's receipt settings by branch id ("__global__" without a branch).
  receiptSettingsByBranch: Record<string, Row>;
  // Offline PIN proofs by user id (auth/offlinePin reads them).
  pinProofs: Record<string, unknown>;
  currentUser: Row | null;
  productCacheScope: CopyScope | null;
  productCatalogTotal: number | null;
  financeWorkspace: FinanceWorkspace | null;
  // The register's current shift.
  shift: Shift | null;
  currencyConfig: CurrencyConfig | null;
  // Owned by auth/offlinePin: kept as written.
  lastLogin: unknown;
  lastPosSession: unknown;
  employeeDirectory?: Row;
};

// The lists kept as the backend sent them.
const ROW_LIST_FIELDS = [
  'users',
  'stores',
  'registers',
  'components',
  'bouquets',
  'orders',
  'priceLists',
  'paymentMethods',
  'priceTagTemplates',
] as const satisfies readonly (keyof OfflineCache)[];


export const PRODUCT_CACHE_LIMIT = 2000;

export interface CacheReadOptions {
  // The backend's address: product images are made absolute against it.
  backendUrl?: string;
}

const records = (value: unknown): Row[] => (Array.isArray(value) ? value.filter(isObject) : []);
const map = (value: unknown): Record<string, unknown> => (isObject(value) ? value : {});
const recordOrNull = (value: unknown): Row | null => (isObject(value) ? value : null);

export function readScope(value: unknown): CopyScope | null {
  if (!isObject(value)) return null;
  return { organizationId: textOr(value.organizationId), branchId: textOr(value.branchId) };
}

// The copy from what was stored, by this till or an older one: missing or mistyped fields take
// their defaults (an empty list or map, null), list entries that are not records are dropped, the
// till's own records are mapped, anything else the copy holds stays.
export function readCache(value: unknown, options: CacheReadOptions = {}): OfflineCache {
  const stored = map(value);
  const backendUrl = options.backendUrl ?? '';
  const receiptSettings: Record<string, Row> = {};
  for (const [branch, settings] of Object.entries(map(stored.receiptSettingsByBranch))) {
    if (isObject(settings)) receiptSettings[branch] = settings;
  }
  const cache: OfflineCache = {
    ...stored,
    users: [],
    stores: [],
    registers: [],
    products: records(stored.products).map((product) => mapProduct(product, { backendUrl })),
    productCategories: records(stored.productCategories).map((category) => mapCategory(category, backendUrl)),
    components: [],
    bouquets: [],
    sales: records(stored.sales).map(mapJournalSale),
    orders: [],
    customers: records(stored.customers).map(mapCustomer),
    priceLists: [],
    loyaltyRules: records(stored.loyaltyRules).map(mapLoyaltyRule),
    paymentMethods: [],
    priceTagTemplates: [],
    resolvedPriceLists: map(stored.resolvedPriceLists),
    receiptSettingsByBranch: receiptSettings,
    pinProofs: map(stored.pinProofs),
    currentUser: recordOrNull(stored.currentUser),
    productCacheScope: readScope(stored.productCacheScope),
    productCatalogTotal: toNumber(stored.productCatalogTotal) ?? null,
    financeWorkspace: isObject(stored.financeWorkspace) ? mapFinanceWorkspace(stored.financeWorkspace) : null,
    shift: isObject(stored.shift) ? mapShift(stored.shift) : null,
    currencyConfig: isObject(stored.currencyConfig) ? mapCurrencyConfig(stored.currencyConfig) : null,
    lastLogin: stored.lastLogin ?? null,
    lastPosSession: stored.lastPosSession ?? null,
  };
  for (const field of ROW_LIST_FIELDS) cache[field] = records(stored[field]);
  if (isObject(stored.employeeDirectory)) cache.employeeDirectory = stored.employeeDirectory;
  else delete cache.employeeDirectory;
  return cache;
}

// The copy as it is written: what readCache reads back to the same copy, and what an older till
// reads as the backend's records (a product's stock and status as the backend sends them).
export function storedCache(cache: OfflineCache): Row {
  return { ...cache, products: cache.products.map(storedProduct) };
}

// PIN sign-in's fields of a stored copy taken into the copy; those the stored copy lacks stay.
export function takeSignIn(cache: OfflineCache, stored: Row): void {
  if ('pinProofs' in stored) cache.pinProofs = map(stored.pinProofs);
  if ('currentUser' in stored) cache.currentUser = recordOrNull(stored.currentUser);
  if ('lastLogin' in stored) cache.lastLogin = stored.lastLogin ?? null;
  if ('lastPosSession' in stored) cache.lastPosSession = stored.lastPosSession ?? null;
}
