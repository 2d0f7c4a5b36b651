import type { Sale, SaleItem, SalePayment, SaleReturn } from '../../domain/checkout/saleRecord';
import { formatQuantity, formatSum, roundQuantity, toMoney } from '../../domain/money/money';
import { reportMetrics, type ReportScope } from '../../domain/shift/reportMetrics';
import { BONUS_CODE } from '../../domain/checkout/paymentMethods';
import { paymentBase, paymentBucket } from '../../domain/shift/shiftFigures';
import { BUCKET_LABELS, PAYMENT_BUCKETS } from '../../domain/shift/shiftRecord';

// The pieces every shift report is made of: the four opening figures and row lists grouped,
// ranked and labelled one way.

export interface ReportRow {
  label: string;
  detail: string;
  amount: number;
  // Shown instead of the amount as money (stock quantities, counts).
  value?: string;
  tone?: 'danger' | 'info';
}

export interface ReportSection {
  title: string;
  description: string;
  rows: ReportRow[];
}

export interface ReportMetricRow {
  label: string;
  value: string;
  detail: string;
}

export interface ShiftReport {
  title: string;
  metrics: ReportMetricRow[];
  sections: ReportSection[];
}

export function rowValue(row: ReportRow): string {
  return row.value ?? formatSum(row.amount);
}

export function metricRows(sales: readonly Sale[], scope: ReportScope): ReportMetricRow[] {
  const metrics = reportMetrics(sales, scope);
  return [
    {
      label: 'Чистая выручка',
      value: formatSum(metrics.netRevenue),
      detail: metrics.refunds > 0 ? `Возвраты: ${formatSum(metrics.refunds)}` : 'Без возвратов',
    },
    { label: 'Чеков', value: String(metrics.checks), detail: `Средний чек ${formatSum(metrics.averageCheck)}` },
    { label: 'Позиций', value: formatQuantity(metrics.positions), detail: `${formatQuantity(metrics.bouquets)} букетов` },
    { label: 'Скидки', value: formatSum(metrics.discounts), detail: 'По товарам и чеку' },
  ];
}

interface Grouped {
  label: string;
  amount: number;
  qty: number;
  count: number;
}

// Amount first, then quantity, then the label.
function byAmount(a: Grouped, b: Grouped): number {
  return b.amount - a.amount || b.qty - a.qty || a.label.localeCompare(b.label, 'ru');
}

// Lines summed under a label of their own choosing, ranked; the detail is the quantity in
// pieces, or the number of sales for bouquets.
export function lineRows(items: readonly SaleItem[], labelOf: (item: SaleItem) => string, limit = Infinity): ReportRow[] {
  const groups = new Map<string, Grouped>();
  for (const item of items) {
    const label = labelOf(item);
    const entry = groups.get(label) ?? { label, amount: 0, qty: 0, count: 0 };
    groups.set(label, { label, amount: entry.amount + item.total, qty: roundQuantity(entry.qty + item.qty), count: entry.count + 1 });
  }
  const bouquets = items.length > 0 && items.every((item) => item.type === 'bouquet');
  return [...groups.values()]
    .sort(byAmount)
    .slice(0, limit)
    .map((entry) => ({
      label: entry.label,
      detail: bouquets ? `${entry.count} продаж` : `${formatQuantity(entry.qty)} шт.`,
      amount: toMoney(entry.amount),
    }));
}

// Where a payment's amount is listed: its money type, or the bonus row (points, no drawer or
// terminal money, so no type).
function paymentRowKey(payment: SalePayment): string | null {
  return paymentBucket(payment) ?? (payment.methodCode.trim().toLowerCase() === BONUS_CODE ? BONUS_CODE : null);
}

const ROW_LABELS: Readonly<Record<string, string>> = { ...BUCKET_LABELS, [BONUS_CODE]: 'Бонусы' };

// Money by payment type over the sales, less what went back with returns; a return without
// payments gave cash. Bonus points paid come last, in a row of their own.
export function paymentRows(sales: readonly Sale[], returns: readonly SaleReturn[]): ReportRow[] {
  const payments = new Map<string, { amount: number; count: number }>();
  const add = (bucket: string, amount: number, count: number) => {
    const entry = payments.get(bucket) ?? { amount: 0, count: 0 };
    payments.set(bucket, { amount: entry.amount + amount, count: entry.count + count });
  };
  for (const sale of sales) {
    for (const payment of sale.payments) {
      const key = paymentRowKey(payment);
      if (key) add(key, paymentBase(payment), 1);
    }
  }
  for (const saleReturn of returns) {
    if (saleReturn.payments.length === 0) add('cash', -saleReturn.total, 0);
    for (const payment of saleReturn.payments) {
      const key = paymentRowKey(payment);
      if (key) add(key, -paymentBase(payment), 0);
    }
  }
  return [...PAYMENT_BUCKETS, BONUS_CODE]
    .filter((key) => payments.has(key))
    .map((key) => {
      const entry = payments.get(key) ?? { amount: 0, count: 0 };
      return {
        label: ROW_LABELS[key] ?? key,
        detail: key === 'cash' ? 'С учетом возвратов' : `${entry.count} строк`,
        amount: toMoney(entry.amount),
      };
    });
}

// How a sale or a return was paid, in words.
export function paymentsCaption(payments: Sale['payments']): string {
  const labels = [...new Set(payments.map((payment) => paymentBucket(payment)).filter((bucket) => bucket !== null))].map((bucket) => BUCKET_LABELS[bucket]);
  return labels.length > 0 ? labels.join(', ') : 'Наличные';
}

export function newestFirst<T extends { createdAt: string }>(list: readonly T[]): T[] {
  return [...list].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

export function returnRows(returns: readonly SaleReturn[], limit: number, detail: (saleReturn: SaleReturn) => string): ReportRow[] {
  return newestFirst(returns)
    .slice(0, limit)
    .map((saleReturn) => ({ label: `Возврат ${saleReturn.id}`, detail: detail(saleReturn), amount: saleReturn.total }));
}
