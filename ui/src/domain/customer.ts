// The customer record every screen works on, mapped from the backend's client JSON.

export interface Customer {
  id: string;
  name: string;
  phone: string;
  email: string;
  bonuses: number;
  discount: number;
  debtBalance: number;
  addresses: string[];
  address: string;
  notes: string;
  importantDates: unknown[];
  favoriteFlowers: unknown[];
  groupId: string | null;
  groupName: string;
  groupColor: string;
  groupDiscountPercent: number;
  priceListId: string | null;
  priceListName: string;
  priceListDiscountPercent: number;
  loyaltyCardId: string | null;
  loyaltyCardNumber: string;
  loyaltyTier: string;
  loyaltyBonusBalance: number;
  loyaltyDiscountPercent: number;
  loyaltyRuleId: string | null;
  loyaltyRuleName: string;
  birthday: string;
  gender: string;
  source: string;
  status: string;
  purchasesCount: number;
  totalSpent: number;
  lastPurchaseAt: string | null;
}

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function idOrNull(value: unknown): string | null {
  const id = text(value);
  return id === '' ? null : id;
}

function number(value: unknown): number {
  const parsed = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof parsed === 'number' && Number.isFinite(parsed) ? parsed : 0;
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function mapCustomer(raw: unknown): Customer {
  const c = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  return {
    id: text(c.id),
    name: text(c.name),
    phone: text(c.phone),
    email: text(c.email),
    bonuses: number(c.bonuses),
    discount: number(c.discount),
    debtBalance: number(c.debtBalance),
    addresses: list(c.addresses).map(text),
    address: text(c.address),
    notes: text(c.notes),
    importantDates: list(c.importantDates),
    favoriteFlowers: list(c.favoriteFlowers),
    groupId: idOrNull(c.groupId),
    groupName: text(c.groupName),
    groupColor: text(c.groupColor),
    groupDiscountPercent: number(c.groupDiscountPercent),
    priceListId: idOrNull(c.priceListId),
    priceListName: text(c.priceListName),
    priceListDiscountPercent: number(c.priceListDiscountPercent),
    loyaltyCardId: idOrNull(c.loyaltyCardId),
    loyaltyCardNumber: text(c.loyaltyCardNumber),
    loyaltyTier: text(c.loyaltyTier),
    loyaltyBonusBalance: number(c.loyaltyBonusBalance),
    loyaltyDiscountPercent: number(c.loyaltyDiscountPercent),
    loyaltyRuleId: idOrNull(c.loyaltyRuleId),
    loyaltyRuleName: text(c.loyaltyRuleName),
    birthday: text(c.birthday),
    gender: text(c.gender),
    source: text(c.source),
    status: text(c.status) || 'active',
    purchasesCount: number(c.purchasesCount),
    totalSpent: number(c.totalSpent),
    lastPurchaseAt: idOrNull(c.lastPurchaseAt),
  };
}

// All discounts that apply to the customer, in percent; never below zero.
export function effectiveDiscount(
  customer: Pick<Customer, 'discount' | 'groupDiscountPercent' | 'priceListDiscountPercent' | 'loyaltyDiscountPercent'>,
): number {
  return Math.max(
    0,
    customer.discount +
      customer.groupDiscountPercent +
      customer.priceListDiscountPercent +
      customer.loyaltyDiscountPercent,
  );
}

export function primaryAddress(customer: Pick<Customer, 'address' | 'addresses'>): string | null {
  const own = customer.address.trim();
  if (own !== '') {
    return own;
  }
  const first = customer.addresses.find((entry) => entry.trim() !== '');
  return first === undefined ? null : first.trim();
}

export function isArchivedCustomer(customer: Pick<Customer, 'status'>): boolean {
  return customer.status === 'deleted';
}
