import { describe, expect, it } from 'vitest';
import table from '../../../../rules/cases/sale_figures.json';
import { DEFAULT_CURRENCY_CONFIG, configuredRate, normaliseCurrency, toBase } from '../money/currency';
import { cartTotals } from './cart';
import { lineNet } from './cartLine';
import { lineFixture } from './testing';

// The shared sale figures table, held against the till's own receipt arithmetic. The backend
// runs the same rows against its figure rule; a row the backend refuses must be one the till's
// own figures would never send: a total its lines do not make, payments that do not carry the
// total, a payment valued above its worth at the shop's rate, or a figure past the till's fields.

interface CaseLine {
  qty: number;
  price: number;
  discount: number;
}

interface CasePayment {
  currency: string;
  amount: number;
  amountBase: number;
  exchangeRate: number;
  repeat?: number;
}

interface FigureCase {
  name: string;
  lines: CaseLine[];
  discount: number;
  delivery: number;
  total: number;
  payments: CasePayment[];
  expect: { lineTotals?: number[]; discount?: number; total?: number; refusal?: string };
}

interface FigureTable {
  tolerance: number;
  limits: { qty: number; money: number; saleLines: number; paymentLines: number };
  rates: Record<string, number[]>;
  cases: FigureCase[];
}

const figures = table as FigureTable;
const config = {
  ...DEFAULT_CURRENCY_CONFIG,
  rates: { ...DEFAULT_CURRENCY_CONFIG.rates, USD: figures.rates.USD?.[0] ?? 0, RUB: figures.rates.RUB?.[0] ?? 0 },
};

function receipt(row: FigureCase) {
  const items = row.lines.map((line, index) => lineFixture({ id: `line-${index}`, ...line }));
  return { items, totals: cartTotals({ items, discount: row.discount, deliveryAmount: row.delivery }) };
}

function payments(row: FigureCase): CasePayment[] {
  return row.payments.flatMap((payment) => Array.from({ length: payment.repeat ?? 1 }, () => payment));
}

// What an honest till would count a payment as: sum at face value, foreign money at the shop's rate.
function worth(payment: CasePayment): number {
  const currency = normaliseCurrency(payment.currency);
  return toBase(payment.amount, currency, configuredRate(currency, config));
}

function pastTheTillsFields(row: FigureCase): boolean {
  const { limits } = figures;
  const money = [row.discount, row.delivery, row.total, ...row.lines.flatMap((line) => [line.price, line.discount])];
  const amounts = row.payments.flatMap((payment) => [payment.amount, payment.amountBase]);
  const goods = row.lines.reduce((sum, line) => sum + line.price * line.qty, 0);
  return (
    row.lines.some((line) => line.qty > limits.qty) ||
    [...money, ...amounts].some((amount) => amount > limits.money) ||
    goods > limits.money ||
    row.lines.length > limits.saleLines
  );
}

describe('the shared sale figures table against the till', () => {
  it.each(figures.cases.map((row) => [row.name, row] as const))('%s', (_name, row) => {
    const { items, totals } = receipt(row);
    if (row.expect.lineTotals) {
      expect(items.map(lineNet)).toEqual(row.expect.lineTotals);
      expect(totals.receiptDiscount).toBe(row.expect.discount);
      expect(totals.receiptTotal).toBe(row.expect.total);
    }
    const paid = payments(row).reduce((sum, payment) => sum + payment.amountBase, 0);
    const tolerance = figures.tolerance;
    switch (row.expect.refusal) {
      case undefined:
        expect(Math.abs(row.total - totals.receiptTotal)).toBeLessThanOrEqual(tolerance);
        expect(Math.abs(paid - totals.receiptTotal)).toBeLessThanOrEqual(tolerance);
        break;
      case 'SALE_TOTAL_MISMATCH':
        expect(Math.abs(row.total - totals.receiptTotal)).toBeGreaterThan(tolerance);
        break;
      case 'PAYMENT_REQUIRED':
        expect(row.payments).toEqual([]);
        expect(totals.receiptTotal).toBeGreaterThan(0);
        break;
      case 'PAYMENT_TOTAL_MISMATCH':
        expect(Math.abs(paid - totals.receiptTotal)).toBeGreaterThan(tolerance);
        break;
      case 'PAYMENT_LINES_LIMIT':
        expect(payments(row).length).toBeGreaterThan(figures.limits.paymentLines);
        break;
      case 'EXCHANGE_RATE_NOT_CONFIGURED':
      case 'EXCHANGE_RATE_INVALID':
      case 'PAYMENT_OVERVALUED':
        expect(row.payments.some((payment) => payment.amountBase - worth(payment) > totals.receiptTotal * 0.01 + tolerance)).toBe(true);
        break;
      case 'QTY_OUT_OF_RANGE':
      case 'AMOUNT_OUT_OF_RANGE':
        expect(pastTheTillsFields(row)).toBe(true);
        break;
      default:
        throw new Error(`a refusal the till's tests do not know: ${row.expect.refusal}`);
    }
  });
});
