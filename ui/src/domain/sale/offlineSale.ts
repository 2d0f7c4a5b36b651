import type { Product, ProductStatus } from '../catalog/product';
import type { SaleRequest } from '../checkout/saleRequest';
import type { Customer } from '../customer/customer';
import { toMoney } from '../money/money';
import type { JsonRecord } from '../shared/json';
import type { Shift } from '../shift/shiftRecord';
import { mapJournalSale, type JournalSale } from './journalSale';
import { productAfterSale, saleEffects, SHIFT_BUCKETS, stockOut, type CustomerChange, type EffectLine, type ShelfChange, type ShiftGain } from './saleEffects';
import { renumberSales } from './saleNumbers';

// A sale recorded while the backend is away: the record the journal shows until the queue sends
// it, and the till's copy of the shop changed the way the backend will change its own on arrival
// (stock, sold bouquets, the customer's debt and bonus, the shift's figures). The backend checks
// everything again when the sale arrives; these are only what the till can know without it.

// The parts of the till's copy a sale changes.
export interface SaleCopy {
  products: readonly Product[];
  customers: readonly Customer[];
  // Ready bouquets as the backend sent them.
  bouquets: readonly JsonRecord[];
  shift: Shift | null;
  sales: readonly JournalSale[];
}

const STATUS_OF: Record<NonNullable<ShelfChange['status']>, ProductStatus> = { active: 'active', low: 'low_stock', critical: 'out_of_stock' };

// The product after `qty` left the shelf, by the backend's rule (productAfterSale).
export function productSold(product: Product, qty: number): Product {
  const change = productAfterSale(
    {
      kind: product.kind,
      stock: product.physicalStock,
      availableStock: product.availableStock,
      availableForSource: product.availableForSource,
      minStock: product.minStock,
      allowNegativeStock: product.allowNegativeStock,
    },
    qty,
  );
  if (change.availableForSource === undefined) return product;
  return {
    ...product,
    physicalStock: change.stock ?? product.physicalStock,
    availableStock: change.availableStock ?? product.availableStock,
    availableForSource: change.availableForSource,
    stock: change.availableForSource,
    status: change.status ? STATUS_OF[change.status] : product.status,
  };
}

// Also what the screen's catalog shows after a sale until the backend's figures come back.
export function productsAfterSale(products: readonly Product[], items: readonly EffectLine[]): Product[] {
  const sold = stockOut(items);
  return products.map((product) => {
    const qty = sold.get(product.id);
    return qty === undefined ? product : productSold(product, qty);
  });
}

// Balances moved and one more purchase counted.
export function customerAfterSale(customer: Customer, change: CustomerChange): Customer {
  return {
    ...customer,
    loyaltyBonusBalance: customer.loyaltyBonusBalance + change.cardBonus,
    bonuses: customer.bonuses + change.bonuses,
    debtBalance: customer.debtBalance + change.debt,
    purchasesCount: customer.purchasesCount + 1,
    totalSpent: customer.totalSpent + change.spent,
  };
}

// The open shift's figures, when the sale was rung up in it.
export function shiftAfterSale(shift: Shift | null, shiftId: string | undefined, gain: ShiftGain): Shift | null {
  if (!shift || shift.status !== 'open' || shift.id !== shiftId) return shift;
  const totals = { ...shift.totals };
  for (const bucket of SHIFT_BUCKETS) totals[bucket] += gain[bucket];
  totals.total += gain.total;
  totals.checks += gain.checks;
  return { ...shift, totals };
}

function bouquetsAfterSale(bouquets: readonly JsonRecord[], items: SaleRequest['items']): readonly JsonRecord[] {
  const sold = new Set(items.map((item) => item.bouquetId).filter((id): id is string => id !== undefined));
  if (sold.size === 0) return bouquets;
  return bouquets.map((bouquet) => {
    const id = bouquet.id;
    return (typeof id === 'string' || typeof id === 'number') && sold.has(String(id)) ? { ...bouquet, status: 'sold' } : bouquet;
  });
}

function pendingRecord(sale: SaleRequest, localId: string, createdAt: string, figures: { goodsTotal: number; bonusAccrued: number }): JournalSale {
  return mapJournalSale({
    id: localId,
    clientSaleId: sale.clientSaleId,
    items: sale.items.map((item) => ({ ...item, total: toMoney(item.qty * item.price - item.discount) })),
    customerId: sale.customerId ?? null,
    total: sale.total,
    goodsTotal: figures.goodsTotal,
    deliveryAmount: sale.deliveryAmount,
    discount: sale.discount,
    bonusAccrued: figures.bonusAccrued,
    salesChannelId: sale.salesChannelId ?? 'store',
    salesChannelName: sale.salesChannelName ?? 'Магазин',
    currency: sale.currency,
    payments: sale.payments,
    cashierId: sale.cashierId,
    storeId: sale.storeId,
    registerId: sale.registerId,
    shiftId: sale.shiftId,
    createdAt,
    returns: [],
    quickWorkflow: sale.quickWorkflow,
    offlinePending: true,
  });
}

// The copy after the sale and the sale's pending record, numbered after the highest sale number
// the copy knows. Throws the refusal's text when the sale cannot be recorded offline.
export function recordSaleOffline(copy: SaleCopy, sale: SaleRequest, localId: string, createdAt: string): { copy: SaleCopy; sale: JournalSale } {
  const found = sale.customerId ? copy.customers.find((customer) => customer.id === sale.customerId) : undefined;
  const effects = saleEffects(
    sale,
    found ? { bonuses: found.bonuses, cardBonus: found.loyaltyBonusBalance, hasCard: found.loyaltyCardId !== null } : null,
  );
  const change = effects.customer;
  const customers = found && change ? copy.customers.map((customer) => (customer === found ? customerAfterSale(customer, change) : customer)) : copy.customers;
  const sales = [pendingRecord(sale, localId, createdAt, effects), ...copy.sales];
  const numbered = renumberSales(sales) ?? sales;
  return {
    copy: {
      products: effects.stockOut.size > 0 ? productsAfterSale(copy.products, sale.items) : copy.products,
      customers,
      bouquets: bouquetsAfterSale(copy.bouquets, sale.items),
      shift: shiftAfterSale(copy.shift, sale.shiftId, effects.shift),
      sales: numbered,
    },
    sale: numbered[0] as JournalSale,
  };
}
