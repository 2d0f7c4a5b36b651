import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { toMoney } from '../../../domain/money/money';
import { productAfterSale, saleEffects, SHIFT_BUCKETS, stockOut, type CustomerChange, type ShelfFigures, type ShiftGain } from '../../../domain/sale/saleEffects';
import { isObject } from '../../../domain/shared/json';
import { renumberSales, type Json } from '../../offline/record';

export { BONUS_INSUFFICIENT, BONUS_NEEDS_CUSTOMER, CUSTOMER_NOT_CACHED, DEBT_NEEDS_CUSTOMER } from '../../../domain/sale/saleEffects';

// A sale recorded while the backend is away: the record the journal shows until the queue sends
// it, and the offline copy changed the way the backend will change it on arrival (stock, sold
// bouquets, the customer's debt and bonus, the shift's figures). The backend checks everything
// again when the sale arrives; these are only what the till can know without it.

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const sameId = (left: unknown, right: unknown) =>
  (typeof left === 'string' || typeof left === 'number') && (typeof right === 'string' || typeof right === 'number') && String(left) === String(right);
const listIn = (cache: Json, field: string): Json[] => (Array.isArray(cache[field]) ? (cache[field] as unknown[]).filter(isObject) : []);

// Goods leave the shelf as the backend takes them (see productAfterSale). Also what the screen's
// catalog shows after a sale until the backend's figures come back.
export function productsAfterSale(products: readonly Json[], items: SaleRequest['items']): Json[] {
  const sold = stockOut(items);
  return products.map((product) => {
    const qty = sold.get(String(product.id));
    if (qty === undefined) return product;
    const figure = (field: string) => (typeof product[field] === 'number' ? num(product[field]) : undefined);
    const figures: ShelfFigures = {
      kind: typeof product.kind === 'string' ? product.kind : '',
      stock: figure('stock'),
      availableStock: figure('availableStock'),
      availableForSource: figure('availableForSource'),
      minStock: num(product.minStock),
      allowNegativeStock: product.allowNegativeStock === true,
    };
    return { ...product, ...productAfterSale(figures, qty) };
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

// The copy's customer after the sale: balances moved and one more purchase counted.
function customerAfterSale(customer: Json, change: CustomerChange): Json {
  return {
    ...customer,
    loyaltyBonusBalance: num(customer.loyaltyBonusBalance) + change.cardBonus,
    bonuses: num(customer.bonuses) + change.bonuses,
    debtBalance: num(customer.debtBalance) + change.debt,
    purchasesCount: num(customer.purchasesCount) + 1,
    totalSpent: num(customer.totalSpent) + change.spent,
  };
}

// The open shift's figures, when the sale was rung up in it.
function addToShift(cache: Json, sale: SaleRequest, gain: ShiftGain): void {
  const shift = cache.shift;
  if (!isObject(shift) || shift.status !== 'open' || !sameId(shift.id, sale.shiftId)) return;
  const totals: Json = isObject(shift.totals) ? { ...shift.totals } : {};
  for (const bucket of SHIFT_BUCKETS) {
    if (gain[bucket] !== 0) totals[bucket] = num(totals[bucket]) + gain[bucket];
  }
  totals.total = num(totals.total) + gain.total;
  totals.checks = num(totals.checks) + gain.checks;
  cache.shift = { ...shift, totals };
}

// Applies the sale to the copy and returns its pending record, numbered after the highest sale
// number the copy knows. Throws (changing nothing) when the sale cannot be recorded offline.
export function recordPendingSale(cache: Json, sale: SaleRequest, localId: string, createdAt: string): Json {
  const customers = listIn(cache, 'customers');
  const found = sale.customerId ? customers.find((customer) => sameId(customer.id, sale.customerId)) : undefined;
  const hasCard = found !== undefined && found.loyaltyCardId !== undefined && found.loyaltyCardId !== null && found.loyaltyCardId !== '';
  // Decided first: a refusal must leave the copy as it was.
  const effects = saleEffects(sale, found ? { bonuses: num(found.bonuses), cardBonus: num(found.loyaltyBonusBalance), hasCard } : null);
  const { goodsTotal, bonusAccrued } = effects;
  const draft: Json = { ...cache };
  const change = effects.customer;
  if (found && change) draft.customers = customers.map((customer) => (customer === found ? customerAfterSale(customer, change) : customer));
  takeFromStock(draft, sale);
  markBouquetsSold(draft, sale);
  addToShift(draft, sale, effects.shift);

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
