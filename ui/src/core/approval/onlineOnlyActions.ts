// Queued actions that must reach the backend at once when the signed-in employee's approval list
// names any of their permissions: an administrator has to confirm them there, which a queued
// copy sent later could not ask for.
const SELLING = ['pos.sales.sell', 'pos.sales.acceptPayment', 'pos.sales.applyDiscount', 'pos.sales.changePrice', 'pos.sales.customer', 'pos.bouquets.sellReady'];
const HELD = ['pos.sales.hold'];
const CATALOG = ['pos.stock.receive', 'pos.stock.inventory'];
const CUSTOMERS = ['pos.customers.edit', 'pos.sales.customer'];

const ACTION_PERMISSIONS: Readonly<Record<string, readonly string[]>> = {
  createSale: [...SELLING, 'pos.print.receipt'],
  createReturn: ['pos.sales.refund'],
  createBouquet: ['pos.bouquets.build'],
  updateBouquet: ['pos.bouquets.build', 'pos.bouquets.disassemble', 'pos.bouquets.writeOff'],
  sellBouquet: ['pos.bouquets.sellReady', 'pos.sales.sell'],
  createHeldReceipt: HELD,
  restoreHeldReceipt: HELD,
  deleteHeldReceipt: HELD,
  createProduct: CATALOG,
  updateProduct: CATALOG,
  createProductCategory: CATALOG,
  updateProductCategory: CATALOG,
  createOrder: ['pos.orders.create', 'pos.orders.edit', ...SELLING],
  updateOrderStatus: ['pos.orders.status', 'pos.orders.edit', 'pos.orders.editCompletedAssignments', ...SELLING],
  createCustomer: CUSTOMERS,
  updateCustomer: CUSTOMERS,
  createCustomerDebtPayment: [...CUSTOMERS, 'pos.sales.acceptPayment'],
  updateReceiptSettings: ['pos.settings.printer'],
  openShift: ['pos.shift.open'],
  closeShift: ['pos.shift.close'],
};

// The queued actions that have approval keys, and each one's keys: the keys the backend's route
// for it asks for (rules/cases/approval_keys.json holds both sides to the same rows).
export const ONLINE_ONLY_ACTIONS: readonly string[] = Object.keys(ACTION_PERMISSIONS);

export function approvalKeysOf(action: string): readonly string[] {
  return ACTION_PERMISSIONS[action] ?? [];
}

export function needsOnlineApproval(action: string, approvalList: readonly string[] | null | undefined): boolean {
  const permissions = approvalKeysOf(action);
  if (!approvalList || approvalList.length === 0) return false;
  return permissions.some((permission) => approvalList.includes(permission));
}
