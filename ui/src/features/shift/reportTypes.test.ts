import { describe, expect, it } from 'vitest';
import { mapProduct } from '../../domain/catalog/product';
import { mapSale } from '../../domain/checkout/saleRecord';
import { mapFinanceOperation } from '../../domain/shift/financeOperation';
import { mapShift } from '../../domain/shift/shiftRecord';
import { buildReport, REPORT_TYPES, type ReportInput, type ReportType } from './reportTypes';

const item = (name: string, category: string, qty: number, total: number, extra: Record<string, unknown> = {}) => ({
  id: name,
  type: 'product',
  name,
  category,
  qty,
  price: total / qty,
  total,
  ...extra,
});

const sales = [
  mapSale({
    id: '1',
    number: 'Ч-1',
    createdAt: '2026-12-15T09:00:00Z',
    registerId: '7',
    cashierId: '11',
    total: 155_000,
    discount: 5_000,
    items: [
      item('Роза', 'Цветы', 5, 100_000, { productId: 1, discount: 10_000 }),
      item('Лента', 'Ленты', 2, 10_000, { productId: 2 }),
      item('Открытка', 'Открытки', 1, 5_000, { productId: 3 }),
      item('Сборка букета', 'Работа флориста', 1, 20_000, { type: 'service' }),
      item('Доставка', 'Доставка', 1, 25_000, { type: 'service' }),
    ],
    payments: [{ method: 'cash', methodCode: 'cash', amount: 155_000, amountBase: 155_000 }],
  }),
  mapSale({
    id: '2',
    number: 'Ч-2',
    createdAt: '2026-12-15T10:00:00Z',
    registerId: '7',
    cashierId: '12',
    customerId: '5',
    total: 80_000,
    items: [
      { id: 'b', type: 'bouquet', name: 'Букет «Утро»', category: 'Готовые букеты', qty: 1, price: 60_000, total: 60_000 },
      item('Эвкалипт', 'Зелень', 2, 20_000, { productId: 4 }),
    ],
    payments: [{ method: 'card', methodCode: 'uzcard', amount: 80_000, amountBase: 80_000 }],
  }),
  // Yesterday's sale of cashier 11 is out of the period, but its return today counts against 11.
  mapSale({
    id: '0',
    createdAt: '2026-12-14T18:00:00Z',
    registerId: '7',
    cashierId: '11',
    total: 30_000,
    items: [item('Роза', 'Цветы', 1, 30_000, { productId: 1 })],
    payments: [{ method: 'cash', amount: 30_000 }],
    returns: [{ id: 'r1', saleId: '0', total: 30_000, createdAt: '2026-12-15T11:00:00Z', payments: [], items: [{ name: 'Роза', qty: 1 }] }],
  }),
];

const product = (id: number, name: string, stock: number, extra: Record<string, unknown> = {}) =>
  mapProduct({ id, name, price: 20_000, cost: 8_000, stock, availableForSource: stock, category: 'Цветы', unit: 'шт.', ...extra }, { backendUrl: 'http://127.0.0.1' });

const input: ReportInput = {
  sales,
  scope: { registerId: '7', period: { from: Date.parse('2026-12-15T00:00:00Z'), to: Date.parse('2026-12-15T23:59:59Z') } },
  products: [
    product(1, 'Роза', 40),
    product(2, 'Лента', 3, { category: 'Ленты', minStock: 2 }),
    product(3, 'Открытка', 0, { category: 'Открытки' }),
    product(4, 'Эвкалипт', 4, { category: 'Зелень' }),
    product(5, 'Сборка букета', 0, { kind: 'service' }),
  ],
  shift: mapShift({ id: 's', status: 'open', registerId: '7', openingCash: 50_000, openedAt: '2026-12-15T08:00:00Z' }),
  employeeName: (id) => `Сотрудник ${id}`,
  customerName: (id) => (id === '5' ? 'Дилноза' : `Клиент ${id}`),
};

const rows = (type: ReportType, section = 0, scope = input) =>
  buildReport(type, scope).sections[section]?.rows.map((row) => [row.label, row.detail, row.value ?? row.amount]);

describe('shift report kinds', () => {
  it('every kind has its label as the title and the four opening figures', () => {
    for (const { type, label } of REPORT_TYPES) {
      const report = buildReport(type, input);
      expect(report.title).toBe(label);
      expect(report.metrics.map((metric) => metric.label)).toEqual(['Чистая выручка', 'Чеков', 'Позиций', 'Скидки']);
    }
  });

  it.each<[ReportType, string[]]>([
    ['products', ['Роза', 'Эвкалипт', 'Лента', 'Открытка']],
    ['bouquets', ['Букет «Утро»']],
    ['flowers', ['Роза']],
    ['greenery', ['Эвкалипт']],
    ['packaging', ['Лента', 'Открытка']],
    ['services', ['Доставка', 'Сборка букета']],
    ['category', ['Цветы', 'Готовые букеты', 'Доставка', 'Зелень', 'Работа флориста', 'Ленты', 'Открытки']],
  ])('%s lists the matching lines: largest amount, then quantity', (type, labels) => {
    expect(rows(type)?.map(([label]) => label)).toEqual(labels);
  });

  it('gives pieces for goods and sales for bouquets', () => {
    expect(rows('products')?.[0]).toEqual(['Роза', '5 шт.', 100_000]);
    expect(rows('bouquets')?.[0]).toEqual(['Букет «Утро»', '1 продаж', 60_000]);
  });

  it('ranks customers by what they bought, and leaves sales without one out', () => {
    expect(rows('customers')).toEqual([['Дилноза', '1 чеков', 80_000]]);
  });

  it('lists receipts newest first with how they were paid', () => {
    expect(rows('receipt')).toEqual([
      ['Чек Ч-2', 'Карта', 80_000],
      ['Чек Ч-1', 'Наличные', 155_000],
    ]);
  });

  it('counts a return against the cashier of its sale, also for a sale before the period', () => {
    expect(rows('staff')).toEqual([
      ['Сотрудник 11', '1 чеков · возвраты 30 000 сум', 125_000],
      ['Сотрудник 12', '1 чеков · возвраты 0 сум', 80_000],
    ]);
  });

  it('stock reports leave services out and mark what ran out or runs low', () => {
    const stock = buildReport('stock', input).sections[0]?.rows;
    expect(stock?.map((row) => [row.label, row.value, row.tone])).toEqual([
      ['Открытка', '0 шт.', 'danger'],
      ['Лента', '3 шт.', 'info'],
      ['Эвкалипт', '4 шт.', 'info'],
      ['Роза', '40 шт.', undefined],
    ]);
    // The ribbon's own minimum is 2, so 3 left is not low; the others fall back to 5.
    expect(rows('low_stock')?.map(([label]) => label)).toEqual(['Открытка', 'Эвкалипт']);
  });

  it('sums receipt and line discounts and lists the discounted lines', () => {
    expect(rows('discounts')).toEqual([
      ['Скидки на чек', 'На весь чек', 5_000],
      ['Скидки по позициям', 'На отдельные позиции', 10_000],
      ['Чеков со скидкой', 'из 2', '1'],
      ['Итого скидок', 'По товарам и чеку', 15_000],
    ]);
    expect(rows('discounts', 1)?.map(([label]) => label)).toEqual(['Роза']);
  });

  it('margin is revenue less product cost per category', () => {
    expect(rows('margin')?.find(([label]) => label === 'Цветы')).toEqual(['Цветы', 'Выручка 100 000 сум · 60%', 60_000]);
  });

  it('finance: expected cash is the opening count, cash taken and given back, cash put in and taken out, for the shift register only', () => {
    expect(rows('finance')?.slice(0, 2)).toEqual([
      ['Наличные на начало смены', 'По открытию смены', '50 000 сум'],
      ['Ожидается в кассе', 'Начало + наличные оплаты − возвраты наличными + внесения − изъятия', '175 000 сум'],
    ]);
    // $10 put in and 40 000 сум taken out in the period; a cash-in of the day before is not. The
    // dollars stay dollars, as the drawer holds them and the shift screen shows them.
    const operations = [
      mapFinanceOperation({ id: 1, type: 'income', amount: 10, currency: 'USD', amountBase: 126_000, operationAt: '2026-12-15T12:00:00Z' }),
      mapFinanceOperation({ id: 2, type: 'expense', amount: 40_000, currency: 'UZS', operationAt: '2026-12-15T13:00:00Z' }),
      mapFinanceOperation({ id: 3, type: 'income', amount: 90_000, currency: 'UZS', operationAt: '2026-12-14T13:00:00Z' }),
    ];
    expect(rows('finance', 0, { ...input, operations })?.[1]?.[2]).toBe('135 000 сум · $10');
    const allRegisters = { ...input, scope: { ...input.scope, registerId: null } };
    expect(rows('finance', 0, allRegisters)?.[0]?.[2]).toBe('0 сум');
  });

  it('finance: a shift opened with dollars expects them back beside the sum', () => {
    const shift = mapShift({ id: 's', status: 'open', registerId: '7', openingCash: 50_000, openingCashByCurrency: { UZS: 50_000, USD: 20 }, openedAt: '2026-12-15T08:00:00Z' });
    expect(rows('finance', 0, { ...input, shift })?.slice(0, 2).map((row) => row[2])).toEqual(['50 000 сум · $20', '175 000 сум · $20']);
  });
});
