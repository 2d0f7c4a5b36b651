import { BONUS_CODE, DEBT_CODE } from '../../../domain/checkout/paymentMethods';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { roundQuantity, toMoney } from '../../../domain/money/money';
import { isObject } from '../../../domain/shared/json';
import { renumberSales, type Json } from '../../offline/record';

// A sale recorded while the backend is away: the record the journal shows until the queue sends
// it, and the offline copy changed the way the backend will change it on arrival (stock, sold
// bouquets, the customer's debt and bonus, the shift's figures). The backend checks everything
// again when the sale arrives; these are only what the till can know without it.

export const BONUS_NEEDS_CUSTOMER = 'Для оплаты бонусами нужен клиент';
export const DEBT_NEEDS_CUSTOMER = 'Для продажи в долг нужен клиент';
export const BONUS_INSUFFICIENT = 'Недостаточно бонусов у клиента';
export const CUSTOMER_NOT_CACHED = 'Клиент не найден в локальном кэше';

const SHIFT_BUCKETS = ['cash', 'card', 'click', 'payme', 'transfer', 'debt'] as const;


const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const sameId = (left: unknown, right: unknown) =>
  (typeof left === 'string' || typeof left === 'number') && (typeof right === 'string' || typeof right === 'number') && String(left) === String(right);
const listIn = (cache: Json, field: string): Json[] => (Array.isArray(cache[field]) ? (cache[field] as unknown[]).filter(isObject) : []);

type Payment = SaleRequest['payments'][number];
const isBonus = (payment: Payment) => payment.methodCode === BONUS_CODE;
const isDebt = (payment: Payment) => payment.method === 'debt' || payment.methodCode === DEBT_CODE;
const baseOf = (payment: Payment) => toMoney(num(payment.amountBase ?? payment.amount));

// Goods leave the shelf; services carry no stock. The status follows the backend's rule. Also
// what the screen's catalog shows after a sale until the backend's figures come back.
export function productsAfterSale(products: readonly Json[], items: SaleRequest['items']): Json[] {
  const sold = new Map<string, number>();
  for (const item of items) {
    if (item.type === 'product' && item.productId !== undefined) sold.set(item.productId, (sold.get(item.productId) ?? 0) + item.qty);
  }
  return products.map((product) => {
    const qty = sold.get(String(product.id));
    if (qty === undefined || product.kind === 'service') return product;
    const next: Json = { ...product };
    for (const field of ['stock', 'availableStock', 'availableForSource']) {
      if (typeof product[field] === 'number') next[field] = roundQuantity(num(product[field]) - qty);
    }
    const left = num(next.availableForSource ?? next.availableStock ?? next.stock);
    if (product.allowNegativeStock !== true) next.status = left <= 0 ? 'critical' : left <= num(product.minStock) ? 'low' : 'active';
    return next;
  });
}

function takeFromStock(cache: Json, sale: SaleRequest): void {
  if (!sale.items.some((item) => item.type === 'product' && item.productId !== undefined)) return;
  cache.products = productsAfterSale(listIn(cache, 'products'), sale.items);
}

function markBouquetsSold(cache: Json, sale: SaleRequest): void {
  const sold = new Set(sale.items.map((item) => item.bouquetId).filter((id): id is string => id !== undefined));
  if (sold.size === 0) return;
  cache.bouquets = listIn(cache, 'bouquets').map((bouquet) => (sold.has(String(bouquet.id)) ? { ...bouquet, status: 'sold' } : bouquet));
}

// Debt is charged, bonus spent from the loyalty card first, and the accrual credited to the card
// when the customer has one. Refuses what the backend would refuse.
function settleWithCustomer(cache: Json, sale: SaleRequest): number {
  const bonus = sale.payments.filter(isBonus).reduce((sum, payment) => sum + baseOf(payment), 0);
  const debt = sale.payments.filter(isDebt).reduce((sum, payment) => sum + baseOf(payment), 0);
  if (!sale.customerId) {
    if (debt > 0) throw new Error(DEBT_NEEDS_CUSTOMER);
    if (bonus > 0) throw new Error(BONUS_NEEDS_CUSTOMER);
    return 0;
  }
  const customers = listIn(cache, 'customers');
  const index = customers.findIndex((customer) => sameId(customer.id, sale.customerId));
  const found = customers[index];
  if (!found) {
    // Without the balance the till cannot know the bonus is there; debt the backend charges on arrival.
    if (bonus > 0) throw new Error(CUSTOMER_NOT_CACHED);
    return toMoney(sale.bonusAccrual);
  }
  const card = num(found.loyaltyBonusBalance);
  const own = num(found.bonuses);
  if (bonus > card + own) throw new Error(BONUS_INSUFFICIENT);
  const fromCard = Math.min(bonus, card);
  const accrual = toMoney(sale.bonusAccrual);
  const hasCard = found.loyaltyCardId !== undefined && found.loyaltyCardId !== null && found.loyaltyCardId !== '';
  const next: Json = {
    ...found,
    loyaltyBonusBalance: card - fromCard + (hasCard ? accrual : 0),
    bonuses: own - (bonus - fromCard) + (hasCard ? 0 : accrual),
    debtBalance: num(found.debtBalance) + debt,
  };
  cache.customers = customers.map((customer, at) => (at === index ? next : customer));
  return accrual;
}

// The open shift's figures, bucketed as the backend does: bonus is not money in a drawer.
function addToShift(cache: Json, sale: SaleRequest, goodsTotal: number): void {
  const shift = cache.shift;
  if (!isObject(shift) || shift.status !== 'open' || !sameId(shift.id, sale.shiftId)) return;
  const totals: Json = isObject(shift.totals) ? { ...shift.totals } : {};
  for (const payment of sale.payments) {
    if (isBonus(payment)) continue;
    const bucket = isDebt(payment) ? 'debt' : payment.method;
    if ((SHIFT_BUCKETS as readonly string[]).includes(bucket)) totals[bucket] = num(totals[bucket]) + baseOf(payment);
  }
  totals.total = num(totals.total) + goodsTotal;
  totals.checks = num(totals.checks) + 1;
  cache.shift = { ...shift, totals };
}

// Applies the sale to the copy and returns its pending record, numbered after the highest sale
// number the copy knows. Throws (changing nothing) when the sale cannot be recorded offline.
export function recordPendingSale(cache: Json, sale: SaleRequest, localId: string, createdAt: string): Json {
  const goodsTotal = Math.max(0, toMoney(sale.total - sale.deliveryAmount));
  // Checked first: a refusal must leave the copy as it was.
  const draft: Json = { ...cache };
  const bonusAccrued = settleWithCustomer(draft, sale);
  takeFromStock(draft, sale);
  markBouquetsSold(draft, sale);
  addToShift(draft, sale, goodsTotal);

  const record: Json = {
    id: localId,
    clientSaleId: sale.clientSaleId,
    items: sale.items.map((item) => ({ ...item, total: toMoney(item.qty * item.price - item.discount) })),
    customerId: sale.customerId ?? null,
    total: sale.total,
    goodsTotal,
    deliveryAmount: sale.deliveryAmount,
    discount: sale.discount,
    bonusAccrued,
    salesChannelId: sale.salesChannelId ?? 'store',
    salesChannelName: sale.salesChannelName ?? 'Магазин',
    currency: sale.currency,
    paymentMethod: sale.paymentMethod,
    payments: sale.payments,
    cashierId: sale.cashierId,
    storeId: sale.storeId,
    registerId: sale.registerId,
    shiftId: sale.shiftId,
    createdAt,
    returns: [],
    quickWorkflow: sale.quickWorkflow,
    offlinePending: true,
  };
  const sales = [record, ...listIn(draft, 'sales')];
  draft.sales = renumberSales(sales) ?? sales;
  Object.assign(cache, draft);
  return (draft.sales as Json[])[0] as Json;
}
