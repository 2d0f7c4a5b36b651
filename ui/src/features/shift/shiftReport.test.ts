import { describe, expect, it } from 'vitest';
import { mapSale } from '../../domain/checkout/saleRecord';
import { buildReport, type ReportInput } from './reportTypes';
import { defaultReportPeriod, escapeHtml, printableReport } from './shiftReport';

const sale = (id: string, createdAt: string, registerId: string, fields: Record<string, unknown>) => mapSale({ id, createdAt, registerId, ...fields });

const sales = [
  sale('1', '2026-12-15T09:00:00Z', '7', {
    total: 130_000,
    discount: 10_000,
    items: [
      { id: 'a', type: 'product', name: 'Роза', qty: 5, price: 20_000, total: 100_000 },
      { id: 'b', type: 'product', name: 'Лента', qty: 2, price: 20_000, discount: 0, total: 40_000 },
    ],
    payments: [
      { method: 'card', methodCode: 'uzcard', amount: 100_000, amountBase: 100_000 },
      { method: 'cash', methodCode: 'cash', amount: 50_000, amountBase: 30_000 },
    ],
    returns: [{ id: 'r1', total: 20_000, createdAt: '2026-12-15T10:00:00Z', payments: [], items: [{ name: 'Лента', qty: 1 }] }],
  }),
  // Bonus points are not card money.
  sale('2', '2026-12-15T09:30:00Z', '7', {
    total: 20_000,
    items: [{ id: 'c', type: 'product', name: 'Эвкалипт', qty: 1, price: 20_000, total: 20_000 }],
    payments: [{ method: 'card', methodCode: 'bonus', amount: 20_000, amountBase: 20_000 }],
  }),
  // Another register and another day stay out.
  sale('3', '2026-12-15T09:30:00Z', '8', { total: 99_000, payments: [{ method: 'cash', amount: 99_000 }] }),
  sale('4', '2026-12-14T09:30:00Z', '7', { total: 99_000, payments: [{ method: 'cash', amount: 99_000 }] }),
];

const scope = { registerId: '7', period: { from: Date.parse('2026-12-15T00:00:00Z'), to: Date.parse('2026-12-15T23:59:59Z') } };

const standardReport = (list: ReportInput['sales'], reportScope: ReportInput['scope']) =>
  buildReport('standard', { sales: list, scope: reportScope, products: [], shift: null, employeeName: (id) => `#${id}`, customerName: (id) => `#${id}` });

describe('standard shift report', () => {
  const report = standardReport(sales, scope);

  it('opens with net revenue, receipts with their average, positions and discounts', () => {
    expect(report.metrics).toEqual([
      { label: 'Чистая выручка', value: '130 000 сум', detail: 'Возвраты: 20 000 сум' },
      { label: 'Чеков', value: '2', detail: 'Средний чек 65 000 сум' },
      { label: 'Позиций', value: '8', detail: '0 букетов' },
      { label: 'Скидки', value: '10 000 сум', detail: 'По товарам и чеку' },
    ]);
  });

  it('sums payments by type, cash net of a return without payments, bonus points in a row of their own', () => {
    expect(report.sections[0]?.rows).toEqual([
      { label: 'Наличные', detail: 'С учетом возвратов', amount: 10_000 },
      { label: 'Карта', detail: '1 строк', amount: 100_000 },
      { label: 'Бонусы', detail: '1 строк', amount: 20_000 },
    ]);
  });

  it('ranks goods by amount and lists the returns', () => {
    expect(report.sections[1]?.rows.map((row) => [row.label, row.amount])).toEqual([
      ['Роза', 100_000],
      ['Лента', 40_000],
      ['Эвкалипт', 20_000],
    ]);
    expect(report.sections[2]?.rows).toHaveLength(1);
  });

  it('an empty period shows zeros, not a division by zero', () => {
    const empty = standardReport([], scope);
    expect(empty.metrics[1]).toEqual({ label: 'Чеков', value: '0', detail: 'Средний чек 0 сум' });
    expect(printableReport(empty, { subtitle: '', branch: '', register: '', employee: '', created: '' })).toContain('Нет данных.');
  });
});

describe('report period and printing', () => {
  const at = (text: string) => new Date(text);
  it.each([
    ['open shift: from its opening to now', { openedAt: '2026-12-15T08:00:00.000Z', closedAt: null }, '2026-12-15T12:00:00.000Z', '2026-12-15T08:00:00.000Z', '2026-12-15T12:00:00.000Z'],
    ['closed shift: its own period', { openedAt: '2026-12-15T08:00:00.000Z', closedAt: '2026-12-15T11:00:00.000Z' }, '2026-12-15T12:00:00.000Z', '2026-12-15T08:00:00.000Z', '2026-12-15T11:00:00.000Z'],
    ['an end not after the start gets an hour', { openedAt: '2026-12-15T08:00:00.000Z', closedAt: '2026-12-15T08:00:00.000Z' }, '2026-12-15T12:00:00.000Z', '2026-12-15T08:00:00.000Z', '2026-12-15T09:00:00.000Z'],
  ])('%s', (_name, shift, now, from, to) => {
    const period = defaultReportPeriod(shift, at(now));
    expect([period.from.toISOString(), period.to.toISOString()]).toEqual([from, to]);
  });

  it('without a shift starts at 06:00, yesterday before six', () => {
    expect(defaultReportPeriod(null, new Date(2026, 11, 15, 9, 0)).from).toEqual(new Date(2026, 11, 15, 6, 0));
    expect(defaultReportPeriod(null, new Date(2026, 11, 15, 5, 0)).from).toEqual(new Date(2026, 11, 14, 6, 0));
  });

  it('escapes every inserted text', () => {
    expect(escapeHtml('<b>"Роза" & Co</b>')).toBe('&lt;b&gt;&quot;Роза&quot; &amp; Co&lt;/b&gt;');
    const html = printableReport(standardReport([], scope), { subtitle: 'x', branch: '<script>', register: 'К', employee: 'И', created: 'сейчас' });
    expect(html).not.toContain('<script>');
  });
});
