import { describe, expect, it } from 'vitest';
import { lineFixture } from '../cart/testing';
import {
  amountAfterPercent,
  clampReceiptDiscount,
  discountFromPercent,
  lineEditorTotals,
  percentFromAmountAfter,
  percentFromDiscount,
} from './discounts';

describe('receipt discount', () => {
  const lines = [lineFixture({ id: 'a', price: 60000, discount: 10000 }), lineFixture({ id: 'b', price: 30000 })];

  it.each<[number, number]>([
    [12000.5, 12001],
    [-100, 0],
    [200000, 80000],
  ])('%s is applied as %s', (value, expected) => {
    expect(clampReceiptDiscount(value, lines)).toBe(expected);
  });

  it.each<[string, () => number, number]>([
    ['percent to amount', () => discountFromPercent(80000, 12.5), 10000],
    ['percent stops at 100', () => discountFromPercent(80000, 150), 80000],
    ['amount to percent', () => percentFromDiscount(10000, 80000), 13],
    ['amount to percent on an empty receipt', () => percentFromDiscount(10000, 0), 0],
    ['payment window: percent off', () => amountAfterPercent(47000, 10), 42300],
    ['payment window: amount back to percent', () => percentFromAmountAfter(47000, 42000), 10.64],
    ['payment window: zero reference', () => percentFromAmountAfter(0, 0), 0],
  ])('%s', (_name, compute, expected) => {
    expect(compute()).toBe(expected);
  });
});

describe('line editor totals', () => {
  it('rounds in the line currency and caps the discount at the gross', () => {
    expect(lineEditorTotals(4.99, 3, 20, 'USD')).toEqual({ gross: 14.97, discount: 14.97, total: 0 });
    expect(lineEditorTotals(12500, 0.333, 500, 'UZS')).toEqual({ gross: 4163, discount: 500, total: 3663 });
  });
});
