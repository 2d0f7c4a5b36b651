import { isObject, toNumber } from '../../domain/shared/json';

// The local copy of the shop's data, typed. It is read once, when the offline record loads, into
// these fields: every list a list of records, every map a map, every single record a record or
// null. The records stay as the backend sent them (ids as numbers or texts, snake_case aliases),
// which is also how they are stored, so a copy written by an older till loads unchanged; screens
// map them with the domain's mappers on the way out. Fields the till does not know stay on the
// object and are written back as they were.

// One record of the copy as the backend sent it.
export type Row = Record<string, unknown>;

// A type rather than an interface: the copy's effects in selling/offline take it as a plain record.
export type OfflineCache = {
  users: Row[];
  stores: Row[];
  registers: Row[];
  products: Row[];
  productCategories: Row[];
  components: Row[];
  bouquets: Row[];
  sales: Row[];
  orders: Row[];
  customers: Row[];
  priceLists: Row[];
  loyaltyRules: Row[];
  paymentMethods: Row[];
  priceTagTemplates: Row[];
  resolvedPriceLists: Record<string, unknown>;
  // The branch's receipt settings by branch id ("__global__" without a branch).
  receiptSettingsByBranch: Record<string, Row>;
  // Offline PIN proofs by user id (auth/offlinePin reads them).
  pinProofs: Record<string, unknown>;
  currentUser: Row | null;
  // Which branch the products were loaded for ({ branchId }).
  productCacheScope: Row | null;
  productCatalogTotal: number | null;
  // The branch's finance workspace: categories, balances and operations.
  financeWorkspace: Row | null;
  // The register's current shift.
  shift: Row | null;
  currencyConfig: Row | null;
  // Owned by auth/offlinePin: kept as written.
  lastLogin: unknown;
  lastPosSession: unknown;
  employeeDirectory?: Row;
};

export const CACHE_LIST_FIELDS = [
  'users',
  'stores',
  'registers',
  'products',
  'productCategories',
  'components',
  'bouquets',
  'sales',
  'orders',
  'customers',
  'priceLists',
  'loyaltyRules',
  'paymentMethods',
  'priceTagTemplates',
] as const satisfies readonly (keyof OfflineCache)[];
export type CacheListField = (typeof CACHE_LIST_FIELDS)[number];

const RECORD_FIELDS = ['currentUser', 'productCacheScope', 'financeWorkspace', 'shift', 'currencyConfig'] as const satisfies readonly (keyof OfflineCache)[];

export const PRODUCT_CACHE_LIMIT = 2000;

const rows = (value: unknown): Row[] => (Array.isArray(value) ? value.filter(isObject) : []);
const map = (value: unknown): Record<string, unknown> => (isObject(value) ? value : {});
const recordOrNull = (value: unknown): Row | null => (isObject(value) ? value : null);

// The copy from what was stored: missing or mistyped fields take their defaults (an empty list or
// map, null), list entries that are not records are dropped, anything else the copy holds stays.
export function readCache(value: unknown): OfflineCache {
  const stored = map(value);
  const receiptSettings: Record<string, Row> = {};
  for (const [branch, settings] of Object.entries(map(stored.receiptSettingsByBranch))) {
    if (isObject(settings)) receiptSettings[branch] = settings;
  }
  const cache: OfflineCache = {
    ...stored,
    users: [],
    stores: [],
    registers: [],
    products: [],
    productCategories: [],
    components: [],
    bouquets: [],
    sales: [],
    orders: [],
    customers: [],
    priceLists: [],
    loyaltyRules: [],
    paymentMethods: [],
    priceTagTemplates: [],
    resolvedPriceLists: map(stored.resolvedPriceLists),
    receiptSettingsByBranch: receiptSettings,
    pinProofs: map(stored.pinProofs),
    currentUser: null,
    productCacheScope: null,
    productCatalogTotal: toNumber(stored.productCatalogTotal) ?? null,
    financeWorkspace: null,
    shift: null,
    currencyConfig: null,
    lastLogin: stored.lastLogin ?? null,
    lastPosSession: stored.lastPosSession ?? null,
  };
  for (const field of CACHE_LIST_FIELDS) cache[field] = rows(stored[field]);
  for (const field of RECORD_FIELDS) cache[field] = recordOrNull(stored[field]);
  if (isObject(stored.employeeDirectory)) cache.employeeDirectory = stored.employeeDirectory;
  else delete cache.employeeDirectory;
  return cache;
}
