import { asList, asRecord, idOrNull, numberOr, textOr } from '../shared/json';

export interface Customer {
  id: string;
  name: string;
  phone: string;
  email: string;
  bonuses: number;
  // Personal discount, percent.
  discount: number;
  // Positive: the customer owes the shop.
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

export function mapCustomer(json: unknown): Customer {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    name: textOr(record.name),
    phone: textOr(record.phone),
    email: textOr(record.email),
    bonuses: numberOr(record.bonuses, 0),
    discount: numberOr(record.discount, 0),
    debtBalance: numberOr(record.debtBalance, 0),
    addresses: asList(record.addresses).map((entry) => textOr(entry)),
    address: textOr(record.address),
    notes: textOr(record.notes),
    importantDates: [...asList(record.importantDates)],
    favoriteFlowers: [...asList(record.favoriteFlowers)],
    groupId: idOrNull(record.groupId),
    groupName: textOr(record.groupName),
    groupColor: textOr(record.groupColor),
    groupDiscountPercent: numberOr(record.groupDiscountPercent, 0),
    priceListId: idOrNull(record.priceListId),
    priceListName: textOr(record.priceListName),
    priceListDiscountPercent: numberOr(record.priceListDiscountPercent, 0),
    loyaltyCardId: idOrNull(record.loyaltyCardId),
    loyaltyCardNumber: textOr(record.loyaltyCardNumber),
    loyaltyTier: textOr(record.loyaltyTier),
    loyaltyBonusBalance: numberOr(record.loyaltyBonusBalance, 0),
    loyaltyDiscountPercent: numberOr(record.loyaltyDiscountPercent, 0),
    loyaltyRuleId: idOrNull(record.loyaltyRuleId),
    loyaltyRuleName: textOr(record.loyaltyRuleName),
    birthday: textOr(record.birthday),
    gender: textOr(record.gender),
    source: textOr(record.source),
    status: textOr(record.status) || 'active',
    purchasesCount: numberOr(record.purchasesCount, 0),
    totalSpent: numberOr(record.totalSpent, 0),
    lastPurchaseAt: idOrNull(record.lastPurchaseAt),
  };
}

// The discount shown beside a customer, percent.
export function effectiveDiscountPercent(customer: Customer): number {
  return Math.max(
    0,
    customer.discount + customer.groupDiscountPercent + customer.priceListDiscountPercent + customer.loyaltyDiscountPercent,
  );
}

// Bonuses the customer may spend on this receipt: card balance and plain bonuses together.
export function spendableBonus(customer: Pick<Customer, 'bonuses' | 'loyaltyBonusBalance'>): number {
  return Math.max(0, customer.bonuses) + Math.max(0, customer.loyaltyBonusBalance);
}

export function primaryAddress(customer: Pick<Customer, 'address' | 'addresses'>): string | null {
  const own = customer.address.trim();
  if (own !== '') {
    return own;
  }
  const first = customer.addresses.map((entry) => entry.trim()).find((entry) => entry !== '');
  return first ?? null;
}
