// What an employee may do at the till, from the back office's permission map. Every screen asks
// one capability instead of reading permission keys itself.

import { asRecord } from '../shared/json';

export const CAPABILITY_KEYS = {
  canOpenDashboard: ['pos.nav.dashboard'],
  canOpenSales: ['pos.nav.sales'],
  canOpenOrders: ['pos.nav.orders'],
  canOpenWarehouse: ['pos.nav.warehouse'],
  canOpenBouquetBuilder: ['pos.nav.bouquetBuilder'],
  canOpenReadyBouquets: ['pos.nav.readyBouquets'],
  canOpenTelegramRequests: ['pos.telegramRequests.view'],
  canOpenCustomers: ['pos.nav.customers'],
  canOpenShift: ['pos.nav.shift'],
  canOpenSettings: ['pos.nav.settings'],
  canSell: ['pos.sales.sell', 'pos.receipt.close'],
  canAcceptPayment: ['pos.sales.acceptPayment', 'pos.receipt.close'],
  canRefund: ['pos.sales.refund', 'pos.receipt.returnItems'],
  canViewCost: ['pos.stock.viewCost', 'pos.bouquets.viewCost'],
  canViewMargin: ['pos.stock.viewCost', 'pos.bouquets.viewCost'],
  canChangePrice: ['pos.sales.changePrice', 'pos.receipt.changePrice'],
  canChangeQuantity: ['pos.sales.changeQuantity'],
  canApplyDiscount: ['pos.sales.applyDiscount', 'pos.receipt.discount', 'pos.discount.manual'],
  canCloseShift: ['pos.shift.close'],
  canAddCustomer: ['pos.sales.customer'],
  canHoldReceipt: ['pos.sales.hold'],
  canDeleteLine: ['pos.sales.deleteLine'],
  canBuildBouquets: ['pos.bouquets.build'],
  canDisassembleBouquets: ['pos.bouquets.disassemble'],
  canSellReadyBouquets: ['pos.bouquets.sellReady'],
  canWriteOffBouquets: ['pos.bouquets.writeOff'],
  canStartShift: ['pos.shift.open'],
  canViewShiftFinance: ['pos.finance.view'],
  canPrintReceipt: ['pos.print.receipt'],
  canPrintPrecheck: ['pos.print.precheck'],
  canReprintReceipt: ['pos.print.reprint'],
  canViewOrders: ['pos.orders.view'],
  canCreateOrder: ['pos.orders.create'],
  canEditOrder: ['pos.orders.edit'],
  canChangeOrderStatus: ['pos.orders.status'],
  canViewCustomers: ['pos.customers.view'],
  canEditCustomers: ['pos.customers.edit'],
  canViewStock: ['pos.stock.view'],
  canReceiveStock: ['pos.stock.receive'],
  canInventoryStock: ['pos.stock.inventory'],
  canTransferStock: ['pos.stock.transfer'],
  canConfigurePrinter: ['pos.settings.printer'],
  canConfigureTelegram: ['pos.settings.telegram'],
  canAssembleTelegramRequest: ['pos.telegramRequests.assemble'],
  canSellTelegramRequest: ['pos.telegramRequests.sell'],
  canAddTelegramRequestToOrder: ['pos.telegramRequests.addToOrder'],
  canArchiveTelegramRequest: ['pos.telegramRequests.archive'],
  canCloseApp: ['pos.app.close'],
  canUseAttendance: ['pos.enabled'],
  // A behaviour switch, not a right: a finished action locks the till back to the PIN screen.
  returnToPinAfterAction: ['pos.behavior.returnToPinAfterAction'],
} as const satisfies Record<string, readonly string[]>;

export type Capability = keyof typeof CAPABILITY_KEYS;
export type Capabilities = Record<Capability, boolean>;

export const CAPABILITIES = Object.keys(CAPABILITY_KEYS) as Capability[];

export interface CapabilityHolder {
  role?: unknown;
  roleKey?: unknown;
  roleName?: unknown;
  permissions?: Partial<Capabilities> | null;
}

// An owner is recognised by the first role field present, or by a derived role of "owner".
export function isOwner(user: CapabilityHolder | null | undefined): boolean {
  if (!user) {
    return false;
  }
  const first = [user.roleKey, user.roleName, user.role].find(
    (value) => typeof value === 'string' && value.trim() !== '',
  );
  return (typeof first === 'string' && first.trim().toLowerCase() === 'owner') || user.role === 'owner';
}

export function buildCapabilities(map: unknown, owner: boolean): Capabilities {
  const permissions = asRecord(map);
  const granted = (key: string) => permissions[key] === true;
  const enabled = granted('pos.enabled');
  const record = {} as Capabilities;
  for (const capability of CAPABILITIES) {
    const keys: readonly string[] = CAPABILITY_KEYS[capability];
    const byKeys = keys.some(granted);
    if (capability === 'returnToPinAfterAction') {
      record[capability] = owner ? byKeys : enabled && byKeys;
    } else {
      record[capability] = owner || (enabled && byKeys);
    }
  }
  return record;
}

export function hasCapability(user: CapabilityHolder | null | undefined, capability: Capability): boolean {
  if (!user) {
    return false;
  }
  if (isOwner(user)) {
    return true;
  }
  return user.permissions?.[capability] === true;
}

export function filterByCapability<T extends { permission: Capability }>(
  items: readonly T[],
  user: CapabilityHolder | null | undefined,
): T[] {
  return items.filter((item) => hasCapability(user, item.permission));
}
