// What an employee may do at the till, from the back office's permission map. Every screen asks
// one capability instead of reading permission keys itself.

import rules from '../../../../rules/capabilities.json';
import { asRecord } from '../shared/json';

// The capabilities in the shared table's order. Only their names live here, so that screens name
// them with type checking; the table (rules/capabilities.json, read by the backend too) holds the
// keys, and the tests hold the two lists equal.
export const CAPABILITIES = [
  'canOpenDashboard',
  'canOpenSales',
  'canOpenOrders',
  'canOpenWarehouse',
  'canOpenBouquetBuilder',
  'canOpenReadyBouquets',
  'canOpenTelegramRequests',
  'canOpenCustomers',
  'canOpenShift',
  'canOpenSettings',
  'canSell',
  'canAcceptPayment',
  'canRefund',
  'canViewCost',
  'canViewMargin',
  'canChangePrice',
  'canChangeQuantity',
  'canApplyDiscount',
  'canCloseShift',
  'canAddCustomer',
  'canHoldReceipt',
  'canDeleteLine',
  'canBuildBouquets',
  'canDisassembleBouquets',
  'canSellReadyBouquets',
  'canWriteOffBouquets',
  'canStartShift',
  'canViewShiftFinance',
  'canPrintReceipt',
  'canPrintPrecheck',
  'canReprintReceipt',
  'canViewOrders',
  'canCreateOrder',
  'canEditOrder',
  'canChangeOrderStatus',
  'canViewCustomers',
  'canEditCustomers',
  'canViewStock',
  'canReceiveStock',
  'canInventoryStock',
  'canTransferStock',
  'canConfigurePrinter',
  'canConfigureTelegram',
  'canAssembleTelegramRequest',
  'canSellTelegramRequest',
  'canAddTelegramRequestToOrder',
  'canArchiveTelegramRequest',
  'canCloseApp',
  'canUseAttendance',
  'returnToPinAfterAction',
] as const;

export type Capability = (typeof CAPABILITIES)[number];
export type Capabilities = Record<Capability, boolean>;

interface CapabilityRule {
  keys: readonly string[];
  // A switch, not a right (returnToPinAfterAction): an owner gets it only through its key.
  behaviour: boolean;
}

const RULES: ReadonlyMap<string, CapabilityRule> = new Map(
  rules.capabilities.map((entry) => [entry.name, { keys: entry.keys, behaviour: 'behaviour' in entry && entry.behaviour === true }]),
);

// The permission keys behind each capability, as the shared table gives them.
export const CAPABILITY_KEYS = Object.fromEntries(
  CAPABILITIES.map((capability) => [capability, RULES.get(capability)?.keys ?? []]),
) as Record<Capability, readonly string[]>;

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
  const owner = rules.owner.role;
  return (typeof first === 'string' && first.trim().toLowerCase() === owner) || user.role === owner;
}

export function buildCapabilities(map: unknown, owner: boolean): Capabilities {
  const permissions = asRecord(map);
  const granted = (key: string) => permissions[key] === true;
  const enabled = granted(rules.gate);
  const record = {} as Capabilities;
  for (const capability of CAPABILITIES) {
    const byKeys = CAPABILITY_KEYS[capability].some(granted);
    if (RULES.get(capability)?.behaviour) {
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
