import { toMoney, type Money } from '../money/money';
import type { Sale, SalePayment, SaleReturn } from '../checkout/saleRecord';
import { BONUS_CODE } from '../checkout/paymentMethods';
import { isWithin, type Period } from './period';
import { emptyTotals, PAYMENT_BUCKETS, type PaymentBucket, type ShiftTotals } from './shiftRecord';

export type PeriodTotals = Pick<ShiftTotals, PaymentBucket | 'total' | 'refunds' | 'checks'>;

function emptyPeriodTotals(): PeriodTotals {
  const { bouquetsBuilt: _bouquets, ordersCreated: _orders, ...period } = emptyTotals();
  return period;
}

// The bucket a payment's money goes to. Bonus points are paid as method "card" but are no money
// the terminal saw, so they stay out of every bucket.
export function paymentBucket(payment: Pick<SalePayment, 'method' | 'methodCode'>): PaymentBucket | null {
  if (payment.methodCode.trim().toLowerCase() === BONUS_CODE) {
    return null;
  }
  return PAYMENT_BUCKETS.find((bucket) => bucket === payment.method) ?? null;
}

export function paymentBase(payment: Pick<SalePayment, 'amount' | 'amountBase'>): number {
  return Number.isFinite(payment.amountBase) ? payment.amountBase : payment.amount;
}

// What the goods of a sale brought, without delivery.
export function goodsTotal(sale: Pick<Sale, 'goodsTotal' | 'total' | 'deliveryAmount'>): Money {
  return Math.max(0, Number.isFinite(sale.goodsTotal) ? sale.goodsTotal : sale.total - sale.deliveryAmount);
}

// A return belongs to the register it was made on, else to the sale's.
export function returnRegister(sale: Pick<Sale, 'registerId'>, saleReturn: Pick<SaleReturn, 'registerId'>): string | null {
  return saleReturn.registerId ?? sale.registerId;
}

// Money taken on one register over a period, by payment type. Returns count when they were
// made, whatever day the sale was: a return today of yesterday's sale lowers today's cash.
export function periodTotals(sales: readonly Sale[], registerId: string, period: Period): PeriodTotals {
  const totals = emptyPeriodTotals();
  for (const sale of sales) {
    if (sale.registerId === registerId && isWithin(period, sale.createdAt)) {
      totals.checks += 1;
      totals.total += goodsTotal(sale);
      for (const payment of sale.payments) {
        const bucket = paymentBucket(payment);
        if (bucket) {
          totals[bucket] += paymentBase(payment);
        }
      }
    }
    for (const saleReturn of sale.returns) {
      if (returnRegister(sale, saleReturn) !== registerId || !isWithin(period, saleReturn.createdAt)) {
        continue;
      }
      totals.refunds += saleReturn.total;
      if (saleReturn.payments.length === 0) {
        totals.cash -= saleReturn.total;
      }
      for (const payment of saleReturn.payments) {
        const bucket = paymentBucket(payment);
        if (bucket) {
          totals[bucket] -= paymentBase(payment);
        }
      }
    }
  }
  return totals;
}

export function netRevenue(totals: Pick<PeriodTotals, 'total' | 'refunds'>): Money {
  return toMoney(totals.total - totals.refunds);
}

// "Средний чек": net revenue per receipt; a period without receipts shows 0.
export function averageCheck(net: number, checks: number): Money {
  return checks > 0 ? toMoney(net / checks) : 0;
}

// Margin as a whole percent of revenue; no revenue shows 0.
export function marginPercent(revenue: number, cost: number): number {
  return revenue > 0 ? toMoney(((revenue - cost) / revenue) * 100) : 0;
}
