import type { Sale } from '../../domain/checkout/saleRecord';
import { formatQuantity, formatSum, roundQuantity, toMoney } from '../../domain/money/money';
import { reportMetrics, returnsInScope, salesInScope, type ReportScope } from '../../domain/shift/reportMetrics';
import { paymentBase, paymentBucket } from '../../domain/shift/shiftFigures';
import { BUCKET_LABELS, PAYMENT_BUCKETS } from '../../domain/shift/shiftRecord';

// The standard shift report: four figures, then payments by type, the best-selling goods and
// the latest returns, built from the sales the till loaded.

export interface ReportRow {
  label: string;
  detail: string;
  amount: number;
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

const TOP_PRODUCTS = 8;
const LATEST_RETURNS = 6;

function byAmount(a: ReportRow & { qty?: number }, b: ReportRow & { qty?: number }): number {
  return b.amount - a.amount || (b.qty ?? 0) - (a.qty ?? 0) || a.label.localeCompare(b.label, 'ru');
}

export function standardReport(sales: readonly Sale[], scope: ReportScope): ShiftReport {
  const metrics = reportMetrics(sales, scope);
  const chosen = salesInScope(sales, scope);
  const returns = returnsInScope(sales, scope);

  const payments = new Map<string, { amount: number; count: number }>();
  const add = (bucket: string, amount: number, count: number) => {
    const entry = payments.get(bucket) ?? { amount: 0, count: 0 };
    payments.set(bucket, { amount: entry.amount + amount, count: entry.count + count });
  };
  for (const sale of chosen) {
    for (const payment of sale.payments) {
      const bucket = paymentBucket(payment);
      if (bucket) add(bucket, paymentBase(payment), 1);
    }
  }
  for (const saleReturn of returns) {
    if (saleReturn.payments.length === 0) add('cash', -saleReturn.total, 0);
    for (const payment of saleReturn.payments) {
      const bucket = paymentBucket(payment);
      if (bucket) add(bucket, -paymentBase(payment), 0);
    }
  }
  const paymentRows = PAYMENT_BUCKETS.filter((bucket) => payments.has(bucket)).map((bucket) => {
    const entry = payments.get(bucket) ?? { amount: 0, count: 0 };
    return {
      label: BUCKET_LABELS[bucket],
      detail: bucket === 'cash' ? 'С учетом возвратов' : `${entry.count} строк`,
      amount: toMoney(entry.amount),
    };
  });

  const goods = new Map<string, { amount: number; qty: number }>();
  for (const item of chosen.flatMap((sale) => sale.items).filter((line) => line.type === 'product')) {
    const entry = goods.get(item.name) ?? { amount: 0, qty: 0 };
    goods.set(item.name, { amount: entry.amount + item.total, qty: roundQuantity(entry.qty + item.qty) });
  }
  const topRows = [...goods.entries()]
    .map(([label, entry]) => ({ label, detail: `${formatQuantity(entry.qty)} шт.`, amount: toMoney(entry.amount), qty: entry.qty }))
    .sort(byAmount)
    .slice(0, TOP_PRODUCTS)
    .map(({ label, detail, amount }) => ({ label, detail, amount }));

  const returnRows = [...returns]
    .sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0))
    .slice(0, LATEST_RETURNS)
    .map((saleReturn) => ({ label: `Возврат ${saleReturn.id}`, detail: saleReturn.items.map((item) => item.name).join(', '), amount: saleReturn.total }));

  return {
    title: 'Стандартный',
    metrics: [
      {
        label: 'Чистая выручка',
        value: formatSum(metrics.netRevenue),
        detail: metrics.refunds > 0 ? `Возвраты: ${formatSum(metrics.refunds)}` : 'Без возвратов',
      },
      { label: 'Чеков', value: String(metrics.checks), detail: `Средний чек ${formatSum(metrics.averageCheck)}` },
      { label: 'Позиций', value: formatQuantity(metrics.positions), detail: `${formatQuantity(metrics.bouquets)} букетов` },
      { label: 'Скидки', value: formatSum(metrics.discounts), detail: 'По товарам и чеку' },
    ],
    sections: [
      { title: 'Оплаты', description: 'По способам оплаты', rows: paymentRows },
      { title: 'Топ товаров', description: 'Лучшие позиции за период', rows: topRows },
      { title: 'Возвраты', description: 'Последние возвраты', rows: returnRows },
    ],
  };
}

// The period a new report starts with: the shift's own, else today from 06:00 (yesterday's
// 06:00 before six in the morning). An end not after the start becomes the start plus an hour.
export function defaultReportPeriod(shift: { openedAt: string; closedAt: string | null } | null, now: Date): { from: Date; to: Date } {
  let from: Date;
  let to: Date;
  if (shift && !Number.isNaN(Date.parse(shift.openedAt))) {
    from = new Date(shift.openedAt);
    to = shift.closedAt && !Number.isNaN(Date.parse(shift.closedAt)) ? new Date(shift.closedAt) : now;
  } else {
    from = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 6, 0, 0, 0);
    if (now.getHours() < 6) from.setDate(from.getDate() - 1);
    to = now;
  }
  return to.getTime() > from.getTime() ? { from, to } : { from, to: new Date(from.getTime() + 3_600_000) };
}

const escapes: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"]/g, (char) => escapes[char] ?? char);
}

export interface PrintHeader {
  subtitle: string;
  branch: string;
  register: string;
  employee: string;
  created: string;
}

// The report as a 58 mm page for the till's printer or a browser print.
export function printableReport(report: ShiftReport, header: PrintHeader): string {
  const row = (label: string, value: string, detail = '') =>
    `<div class="row"><span>${escapeHtml(label)}${detail ? `<small>${escapeHtml(detail)}</small>` : ''}</span><b>${escapeHtml(value)}</b></div>`;
  const sections = report.sections
    .map(
      (section) =>
        `<h3>${escapeHtml(section.title)}</h3><p>${escapeHtml(section.description)}</p>` +
        (section.rows.length === 0 ? '<p>Нет данных.</p>' : section.rows.map((entry) => row(entry.label, formatSum(entry.amount), entry.detail)).join('')),
    )
    .join('');
  return `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>Отчет смены</title><style>
@page{size:58mm auto;margin:0}body{width:58mm;margin:0;padding:2mm;font:11px monospace}h1,h2,h4{text-align:center;margin:2px 0}
h3{margin:6px 0 0}p{margin:0 0 2px}small{display:block;color:#555}.row{display:flex;justify-content:space-between;gap:4px}hr{border:0;border-top:1px dashed #000}
</style></head><body><h1>Отчет смены</h1><h2>${escapeHtml(report.title)}</h2><h4>${escapeHtml(header.subtitle)}</h4>` +
    row('Филиал', header.branch) +
    row('Касса', header.register) +
    row('Сотрудник', header.employee) +
    row('Создан', header.created) +
    '<hr>' +
    report.metrics.map((metric) => row(metric.label, metric.value, metric.detail)).join('') +
    sections +
    '<hr><p style="text-align:center">Verbix POS</p></body></html>';
}
