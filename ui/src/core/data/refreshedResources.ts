import type { ShopContext, ShopData } from './shopData';

// The parts of the shop's data the offline copy keeps fresh: what a full refresh asks the backend
// for, and which queued actions make a part stale once they were sent. Only what the backend
// offers is here; a feature that brings a new part of the copy (bouquets, orders...) adds its
// entry together with its backend route.
export type RefreshedResource =
  // Read with or without a till; with one, for its branch.
  | { name: string; scope: 'shop'; touchedBy: readonly string[]; refresh(data: ShopData, till: ShopContext | null): Promise<unknown> }
  // Read only once a branch and register are chosen.
  | { name: string; scope: 'till'; touchedBy: readonly string[]; refresh(data: ShopData, till: ShopContext): Promise<unknown> };

const SALE = ['createSale', 'createReturn'];

export const REFRESHED_RESOURCES: readonly RefreshedResource[] = [
  { name: 'branches', scope: 'shop', touchedBy: [], refresh: (data) => data.getStores() },
  { name: 'sales', scope: 'shop', touchedBy: SALE, refresh: (data, till) => data.getSales(till?.branchId) },
  {
    name: 'customers',
    scope: 'shop',
    touchedBy: ['createCustomer', 'updateCustomer', 'createCustomerDebtPayment', ...SALE],
    refresh: (data) => data.getCustomers(),
  },
  { name: 'priceLists', scope: 'shop', touchedBy: [], refresh: (data) => data.getPriceLists() },
  { name: 'loyaltyRules', scope: 'shop', touchedBy: [], refresh: (data) => data.getLoyaltyRules() },
  { name: 'paymentMethods', scope: 'shop', touchedBy: [], refresh: (data) => data.getPaymentMethods() },
  { name: 'currencyConfig', scope: 'shop', touchedBy: [], refresh: (data) => data.getCurrencyConfig() },
  { name: 'registers', scope: 'till', touchedBy: [], refresh: (data, till) => data.getRegisters(till.branchId) },
  {
    name: 'productCategories',
    scope: 'till',
    touchedBy: ['createProduct', 'updateProduct', 'createProductCategory', 'updateProductCategory'],
    refresh: (data, till) => data.getProductCategories(till.branchId),
  },
  {
    name: 'products',
    scope: 'till',
    // What sells, returns, holds or reserves goods moves the catalog's stock.
    touchedBy: [
      'createBouquet',
      'updateBouquet',
      'sellBouquet',
      'createHeldReceipt',
      'restoreHeldReceipt',
      'deleteHeldReceipt',
      'createProduct',
      'updateProduct',
      'createOrder',
      'updateOrderStatus',
      ...SALE,
    ],
    refresh: (data, till) => data.allProducts(till),
  },
  {
    name: 'shift',
    scope: 'till',
    touchedBy: [...SALE, 'createCustomerDebtPayment', 'openShift', 'closeShift'],
    refresh: (data, till) => data.getShiftSummary(till),
  },
  {
    name: 'receiptSettings',
    scope: 'till',
    touchedBy: ['updateReceiptSettings'],
    refresh: (data, till) => data.getReceiptSettings(till.branchId, { forceRemote: true }),
  },
  {
    name: 'financeWorkspace',
    scope: 'till',
    touchedBy: ['createFinanceBalance', 'createFinanceOperation'],
    refresh: (data, till) => data.getFinanceWorkspace(till.branchId),
  },
];

// The refresh tasks for a full refresh: every part, the till's own only when there is a till.
export function fullRefreshTasks(resources: readonly RefreshedResource[], data: ShopData, till: ShopContext | null): (() => Promise<unknown>)[] {
  return resources.flatMap((resource) => {
    if (resource.scope === 'shop') return [() => resource.refresh(data, till)];
    return till ? [() => resource.refresh(data, till)] : [];
  });
}

// The parts the sent actions made stale.
export function touchedRefreshTasks(
  resources: readonly RefreshedResource[],
  data: ShopData,
  till: ShopContext,
  actions: ReadonlySet<string>,
): (() => Promise<unknown>)[] {
  return resources.filter((resource) => resource.touchedBy.some((action) => actions.has(action))).map((resource) => () => resource.refresh(data, till));
}
