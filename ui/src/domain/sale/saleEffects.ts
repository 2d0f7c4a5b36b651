import { isStockLine, type CartLineType } from '../cart/cartLine';
import { BONUS_CODE, DEBT_CODE } from '../checkout/paymentMethods';
import { roundQuantity, sumMoney, toMoney, type Money } from '../money/money';
import { PAYMENT_BUCKETS, zeroBuckets, type PaymentBucket } from '../shift/shiftRecord';

// What a sale changes beyond its own record: the goods that leave the shelf, what the sale's
// shift gains and what moves on the customer, or why the customer cannot carry the payment. The
// backend applies the same rule when the sale arrives; rules/cases/sale_effects.json holds both
// to the same cases.

export const BONUS_NEEDS_CUSTOMER = 'Для оплаты бонусами нужен клиент';
export const DEBT_NEEDS_CUSTOMER = 'Для продажи в долг нужен клиент';
export const BONUS_INSUFFICIENT = 'Недостаточно бонусов у клиента';
export const CUSTOMER_NOT_CACHED = 'Клиент не найден в локальном кэше';

export const SHIFT_BUCKETS = PAYMENT_BUCKETS;
export type ShiftBucket = PaymentBucket;

export interface EffectLine {
  type: CartLineType;
  productId?: string;
  qty: number;
}

export interface EffectPayment {
  method: string;
  methodCode?: string;
  amount: number;
  amountBase?: number;
}

export interface SaleFacts {
  items: readonly EffectLine[];
  payments: readonly EffectPayment[];
  customerId?: string | null;
  total: Money;
  deliveryAmount: Money;
  bonusAccrual: Money;
}

// The customer's balances as the sale finds them.
export interface CustomerBalances {
  bonuses: Money;
  // The loyalty card's; 0 without a card.
  cardBonus: Money;
  hasCard: boolean;
}

// Added to the customer; the sale counts as one more purchase of `spent`.
export interface CustomerChange {
  bonuses: Money;
  cardBonus: Money;
  debt: Money;
  spent: Money;
}

export type ShiftGain = Record<ShiftBucket | 'total' | 'checks', number>;

export interface SaleEffects {
  // Product id → quantity leaving the shelf.
  stockOut: Map<string, number>;
  shift: ShiftGain;
  goodsTotal: Money;
  bonusAccrued: Money;
  // Null without a customer, or when the copy does not hold the customer's balances.
  customer: CustomerChange | null;
}

export const isBonusPayment = (payment: EffectPayment) => payment.methodCode === BONUS_CODE;
export const isDebtPayment = (payment: EffectPayment) => payment.method === 'debt' || payment.methodCode === DEBT_CODE;
const baseOf = (payment: EffectPayment) => toMoney(payment.amountBase ?? payment.amount);
const isBucket = (method: string): method is ShiftBucket => (SHIFT_BUCKETS as readonly string[]).includes(method);

// Bonus points are no money in a drawer; debt is its own bucket whatever method carried it;
// methods the shift does not count land nowhere.
function shiftGain(sale: SaleFacts, goodsTotal: Money): ShiftGain {
  const gain: ShiftGain = { ...zeroBuckets(), total: goodsTotal, checks: 1 };
  for (const payment of sale.payments) {
    if (isBonusPayment(payment)) continue;
    const bucket = isDebtPayment(payment) ? 'debt' : payment.method;
    if (isBucket(bucket)) gain[bucket] += baseOf(payment);
  }
  return gain;
}

// Product lines summed per product; services among them are left alone by productAfterSale.
export function stockOut(items: readonly EffectLine[]): Map<string, number> {
  const sold = new Map<string, number>();
  for (const item of items) {
    if (isStockLine(item) && item.productId !== undefined) {
      sold.set(item.productId, roundQuantity((sold.get(item.productId) ?? 0) + item.qty));
    }
  }
  return sold;
}

// `customer` holds the balances of the sale's customer: null when the sale names none, or when
// the copy lacks that customer (then bonus cannot be spent, and debt is left to the backend).
// Bonus is spent from the card first; the accrual goes to the card when there is one. Throws the
// refusal's text.
export function saleEffects(sale: SaleFacts, customer: CustomerBalances | null): SaleEffects {
  const bonus = sumMoney(sale.payments.filter(isBonusPayment).map(baseOf));
  const debt = sumMoney(sale.payments.filter(isDebtPayment).map(baseOf));
  const named = sale.customerId !== undefined && sale.customerId !== null && sale.customerId !== '';
  if (!named) {
    if (debt > 0) throw new Error(DEBT_NEEDS_CUSTOMER);
    if (bonus > 0) throw new Error(BONUS_NEEDS_CUSTOMER);
  } else if (!customer) {
    if (bonus > 0) throw new Error(CUSTOMER_NOT_CACHED);
  } else if (bonus > customer.cardBonus + customer.bonuses) {
    throw new Error(BONUS_INSUFFICIENT);
  }

  const goodsTotal = Math.max(0, toMoney(sale.total - sale.deliveryAmount));
  const bonusAccrued = named ? toMoney(sale.bonusAccrual) : 0;
  let change: CustomerChange | null = null;
  if (named && customer) {
    const fromCard = Math.min(bonus, customer.cardBonus);
    change = {
      cardBonus: -fromCard + (customer.hasCard ? bonusAccrued : 0),
      bonuses: -(bonus - fromCard) + (customer.hasCard ? 0 : bonusAccrued),
      debt,
      spent: toMoney(sale.total),
    };
  }
  return { stockOut: stockOut(sale.items), shift: shiftGain(sale, goodsTotal), goodsTotal, bonusAccrued, customer: change };
}

// A product's stock figures as the backend sends them; those it sends as numbers move.
export interface ShelfFigures {
  kind: string;
  stock?: number | undefined;
  availableStock?: number | undefined;
  availableForSource?: number | undefined;
  minStock: number;
  allowNegativeStock: boolean;
}

export type ShelfChange = Partial<Record<'stock' | 'availableStock' | 'availableForSource', number>> & { status?: 'active' | 'low' | 'critical' };

// The figures after `qty` left the shelf, with the status the backend would give them: nothing
// left is "critical", at or below the minimum "low". Services carry no stock; a product that may
// go below zero keeps its status.
export function productAfterSale(product: ShelfFigures, qty: number): ShelfChange {
  if (product.kind === 'service') return {};
  const change: ShelfChange = {};
  for (const field of ['stock', 'availableStock', 'availableForSource'] as const) {
    const value = product[field];
    if (value !== undefined) change[field] = roundQuantity(value - qty);
  }
  if (!product.allowNegativeStock) {
    const left = change.availableForSource ?? change.availableStock ?? change.stock ?? 0;
    change.status = left <= 0 ? 'critical' : left <= product.minStock ? 'low' : 'active';
  }
  return change;
}
