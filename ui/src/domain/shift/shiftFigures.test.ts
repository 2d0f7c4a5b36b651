import { describe, expect, it } from 'vitest';
import { mapSale, type Sale } from '../checkout/saleRecord';
import { mapCurrencyConfig } from '../money/currency';
import { formatPerCurrency, periodTotalsByCurrency } from './currencyFigures';
import { dayRange, presetPeriod } from './period';
import { averageCheck, marginPercent, netRevenue, periodTotals } from './shiftFigures';
import { categoryMargins, reportMetrics } from './reportMetrics';

const register = '3';
const today = dayRange(new Date('2024-05-03T12:00:00'), new Date('2024-05-03T12:00:00'));
const at = (time: string) => new Date(`2024-05-03T${time}`).toISOString();
const yesterday = (time: string) => new Date(`2024-05-02T${time}`).toISOString();

const payment = (method: string, amountBase: number, extra: Record<string, unknown> = {}) => ({ method, amount: amountBase, amountBase, currency: 'UZS', ...extra });

function sale(fields: Record<string, unknown>): Sale {
  return mapSale({ id: 1, registerId: register, total: 0, createdAt: at('10:00'), ...fields });
}

describe('period totals', () => {
  it('adds this register’s sales by payment type and keeps bonus out of the card bucket', () => {
    const sales = [
      sale({ total: 120000, deliveryAmount: 20000, payments: [payment('cash', 70000), payment('card', 50000)] }),
      sale({ total: 47000, payments: [payment('cash', 37000), payment('card', 10000, { methodCode: 'bonus', methodLabel: 'Бонус' })] }),
      sale({ total: 30000, payments: [payment('payme', 20000), payment('debt', 10000), payment('voucher', 1)] }),
      sale({ total: 99000, registerId: '4', payments: [payment('card', 99000)] }),
      sale({ total: 55000, createdAt: yesterday('18:00'), payments: [payment('cash', 55000)] }),
    ];
    expect(periodTotals(sales, register, today)).toEqual({
      cash: 107000,
      card: 50000,
      click: 0,
      payme: 20000,
      transfer: 0,
      debt: 10000,
      total: 177000,
      refunds: 0,
      checks: 3,
    });
  });

  it('counts a return when it was made, on the register it was made on', () => {
    const sales = [
      sale({
        createdAt: yesterday('18:00'),
        total: 80000,
        payments: [payment('card', 80000)],
        returns: [
          { id: 1, total: 30000, createdAt: at('09:00'), payments: [payment('card', 30000)] },
          { id: 2, total: 5000, createdAt: at('09:30'), payments: [] },
          { id: 3, total: 7000, createdAt: at('09:45'), registerId: '4', payments: [payment('cash', 7000)] },
          { id: 4, total: 2000, createdAt: at('09:50'), payments: [payment('card', 2000, { methodCode: 'bonus' })] },
        ],
      }),
    ];
    const totals = periodTotals(sales, register, today);
    expect(totals).toMatchObject({ checks: 0, total: 0, refunds: 37000, card: -30000, cash: -5000 });
    expect(netRevenue(totals)).toBe(-37000);
  });

  it('shows 0 for ratios of an empty period', () => {
    expect(averageCheck(0, 0)).toBe(0);
    expect(averageCheck(100001, 2)).toBe(50001);
    expect(marginPercent(0, 5000)).toBe(0);
    expect(marginPercent(20000, 11000)).toBe(45);
  });
});

describe('figures per currency', () => {
  const config = mapCurrencyConfig({ multiCurrencyEnabled: true });
  const sales = [
    sale({
      total: 100000,
      currency: 'UZS',
      items: [
        { id: 1, qty: 1, price: 63000, total: 63000, currency: 'USD', exchangeRate: 12600 },
        { id: 2, qty: 1, price: 37000, total: 37000, currency: 'UZS' },
      ],
      payments: [
        payment('cash', 63000, { currency: 'USD', amount: 5, exchangeRate: 12600 }),
        payment('cash', 27000),
        payment('card', 10000, { methodCode: 'bonus' }),
      ],
    }),
  ];

  it('splits goods by line currency and payments by their own currency, without bonus', () => {
    expect(periodTotalsByCurrency(sales, register, today, config)).toEqual({
      USD: { cash: 5, card: 0, click: 0, payme: 0, transfer: 0, debt: 0, total: 5, refunds: 0 },
      UZS: { cash: 27000, card: 0, click: 0, payme: 0, transfer: 0, debt: 0, total: 37000, refunds: 0 },
    });
  });

  it.each([
    ['in the given order, leaving out currencies without an entry', { UZS: 127000, USD: 25 }, '127 000 сум · $25'],
    ['leaving out currencies with nothing in them', { UZS: 127000, USD: 0, RUB: 0 }, '127 000 сум'],
    ['a foreign currency alone when the sum is nothing', { UZS: 0, USD: 12.5 }, '$12,50'],
    ['a shortage is something', { UZS: -5000, RUB: 0 }, '-5 000 сум'],
    ['nothing at all as no sum', { UZS: 0, USD: 0.001 }, '0 сум'],
  ])('joins amounts per currency: %s', (_, amounts, text) => {
    expect(formatPerCurrency(amounts, ['UZS', 'RUB', 'USD'])).toBe(text);
  });
});

describe('report figures', () => {
  const scope = { period: today, registerId: null };

  it('gives an empty period zero receipts and a zero average check', () => {
    expect(reportMetrics([], scope)).toMatchObject({ netRevenue: 0, checks: 0, averageCheck: 0 });
  });

  it('adds positions, bouquets and discounts and averages net revenue over receipts', () => {
    const sales = [
      sale({ total: 90000, discount: 5000, items: [{ id: 1, type: 'product', qty: 3, price: 10000, total: 25000, discount: 5000 }, { id: 2, type: 'bouquet', qty: 1, price: 70000, total: 70000 }] }),
      sale({ total: 11000, registerId: '9', items: [{ id: 3, type: 'product', qty: 0.5, price: 22000, total: 11000 }], returns: [{ id: 1, total: 1000, createdAt: at('11:00') }] }),
    ];
    expect(reportMetrics(sales, scope)).toEqual({ netRevenue: 100000, refunds: 1000, checks: 2, averageCheck: 50000, positions: 4.5, bouquets: 1, discounts: 10000 });
  });

  it('gives a category without revenue a zero margin', () => {
    const sales = [
      sale({ items: [{ id: 1, productId: 7, category: 'Розы', qty: 2, price: 10000, total: 20000 }, { id: 2, productId: 8, category: '', qty: 1, price: 0, total: 0 }] }),
    ];
    const costs = new Map([['7', 5500], ['8', 300]]);
    expect(categoryMargins(sales, scope, (id) => costs.get(id))).toEqual([
      { category: 'Розы', revenue: 20000, cost: 11000, margin: 9000, marginPercent: 45 },
      { category: 'Без категории', revenue: 0, cost: 300, margin: -300, marginPercent: 0 },
    ]);
  });
});

describe('period presets', () => {
  const now = new Date(2024, 4, 15, 10, 30);

  it.each<[Parameters<typeof presetPeriod>[0], Date, Date]>([
    ['today', new Date(2024, 4, 15), new Date(2024, 4, 15)],
    ['yesterday', new Date(2024, 4, 14), new Date(2024, 4, 14)],
    ['last7', new Date(2024, 4, 9), new Date(2024, 4, 15)],
    ['thisMonth', new Date(2024, 4, 1), new Date(2024, 4, 15)],
    ['lastMonth', new Date(2024, 3, 1), new Date(2024, 3, 30)],
  ])('%s runs from the first day’s midnight to the last day’s last millisecond', (preset, first, last) => {
    expect(presetPeriod(preset, now)).toEqual({ from: first.getTime(), to: new Date(last.getFullYear(), last.getMonth(), last.getDate(), 23, 59, 59, 999).getTime() });
  });

  it('runs the current shift from its opening to its close, or to now while open; today without a shift', () => {
    const opened = new Date(2024, 4, 15, 15, 0).toISOString();
    const closed = new Date(2024, 4, 15, 21, 0).toISOString();
    expect(presetPeriod('shift', now, { openedAt: opened, closedAt: null })).toEqual({ from: Date.parse(opened), to: now.getTime() });
    expect(presetPeriod('shift', now, { openedAt: opened, closedAt: closed })).toEqual({ from: Date.parse(opened), to: Date.parse(closed) });
    expect(presetPeriod('shift', now)).toEqual(presetPeriod('today', now));
  });
});
