import { describe, expect, it } from 'vitest';
import { formatQuantity, formatSum, multiplyMoney, normaliseQuantity, toMoney } from './money';
import { ceilTo, roundHalfUp, roundTo, truncateTo } from './rounding';

describe('rounding to the nearest, halves up', () => {
  it.each<[number, number]>([
    [2.5, 3],
    [2.4999, 2],
    [-2.5, -2],
    [-2.51, -3],
    // Binary fractions that sit a hair below the half they stand for.
    [0.1 * 35, 4],
    [1.005 * 1000, 1005],
    [4.35 * 100, 435],
    [-0.2, 0],
  ])('%s → %s', (value, expected) => {
    expect(roundHalfUp(value)).toBe(expected);
  });

  it.each<[number, number, number]>([
    [1.005, 2, 1.01],
    [2.675, 2, 2.68],
    [1.0005, 3, 1.001],
    [12.344, 2, 12.34],
  ])('%s at %s decimals → %s', (value, decimals, expected) => {
    expect(roundTo(value, decimals)).toBe(expected);
  });

  it('rounds up and cuts at decimals without binary noise', () => {
    expect(ceilTo(7.9365, 2)).toBe(7.94);
    expect(ceilTo(0.07 * 100, 0)).toBe(7);
    expect(truncateTo(1234.567, 2)).toBe(1234.56);
    expect(truncateTo(0.29, 2)).toBe(0.29);
  });

  it('gives 0 for non-finite money', () => {
    expect(toMoney(Number.NaN)).toBe(0);
  });
});

describe('quantities and line money', () => {
  it.each<[number, number]>([
    [1.23456, 1.235],
    [0, 0.001],
    [-3, 0.001],
    [0.0004, 0.001],
  ])('quantity %s → %s', (quantity, expected) => {
    expect(normaliseQuantity(quantity)).toBe(expected);
  });

  it.each<[number, number, number]>([
    [12500, 3, 37500],
    [1000, 0.335, 335],
    [999, 0.5, 500],
    [35, 0.1, 4],
    [14990, 0.125, 1874],
  ])('%s × %s = %s', (price, quantity, expected) => {
    expect(multiplyMoney(price, quantity)).toBe(expected);
  });
});

describe('display', () => {
  it.each<[number, string]>([
    [0, '0 сум'],
    [950, '950 сум'],
    [1000, '1 000 сум'],
    [1234567.5, '1 234 568 сум'],
    [-47000, '-47 000 сум'],
  ])('%s → %s', (amount, text) => {
    expect(formatSum(amount)).toBe(text);
  });

  it.each<[number, string]>([
    [2, '2'],
    [0.25, '0,25'],
    [1.1255, '1,126'],
  ])('quantity %s → %s', (quantity, text) => {
    expect(formatQuantity(quantity)).toBe(text);
  });
});
