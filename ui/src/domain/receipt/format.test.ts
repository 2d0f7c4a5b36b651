import { describe, expect, it } from 'vitest';
import type { CurrencyCode } from '../money/currency';
import { formatReceiptMoney, formatReceiptQuantity } from './format';

describe('receipt formats', () => {
  it.each<[number, CurrencyCode, string, string]>([
    [160000, 'UZS', "so'm", "160 000 so'm"],
    [1234567.5, 'UZS', 'сум', '1 234 568 сум'],
    [999, 'UZS', 'UZS', '999 UZS'],
    [0, 'UZS', "so'm", "0 so'm"],
    [-2500, 'UZS', 'сум', '-2 500 сум'],
    [12.5, 'USD', "so'm", '$12,50'],
    [1250, 'USD', 'UZS', '$1 250'],
    [1400, 'RUB', 'сум', '1 400 ₽'],
    [99.999, 'RUB', 'сум', '100 ₽'],
  ])('%s %s in words %s → %s', (amount, currency, word, expected) => {
    expect(formatReceiptMoney(amount, currency, word)).toBe(expected);
  });

  it.each([
    [3, '3'],
    [0.5, '0,5'],
    [1.2345, '1,235'],
    [1234.5, '1 234,5'],
    [2.0004, '2'],
  ])('quantity %s prints %s', (quantity, expected) => {
    expect(formatReceiptQuantity(quantity)).toBe(expected);
  });
});
