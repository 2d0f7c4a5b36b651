import { describe, expect, it } from 'vitest';
import {
  acceptedCurrencies,
  cleanAmountText,
  DEFAULT_CURRENCY_CONFIG,
  effectiveRate,
  formatMoney,
  fromBase,
  fromBaseRoundedUp,
  mapCurrencyConfig,
  normaliseCurrency,
  parseAmountText,
  toBase,
  type CurrencyCode,
} from './currency';

describe('currency configuration', () => {
  it('takes defaults for everything missing or unusable', () => {
    expect(mapCurrencyConfig({})).toEqual(DEFAULT_CURRENCY_CONFIG);
    expect(mapCurrencyConfig({ usdToUzsRate: 0, rubToUzsRate: -5 }).rates).toEqual({ UZS: 1, USD: 12600, RUB: 140 });
  });

  it('reads rates from either field and keeps the sales currency at base while multi-currency is off', () => {
    const off = mapCurrencyConfig({ salesCurrency: 'usd', rates: { USD: 12750, RUB: '138.5' } });
    expect(off.rates).toEqual({ UZS: 1, USD: 12750, RUB: 138.5 });
    expect(off.salesCurrency).toBe('UZS');
    expect(acceptedCurrencies(off)).toEqual(['UZS']);

    const on = mapCurrencyConfig({ multiCurrencyEnabled: true, salesCurrency: ' usd ', usdToUzsRate: 12800, supportedCurrencies: ['usd', 'UZS', 'EUR'] });
    expect(on.salesCurrency).toBe('USD');
    expect(on.rates.USD).toBe(12800);
    expect(acceptedCurrencies(on)).toEqual(['UZS', 'USD']);
  });

  it.each<[unknown, CurrencyCode]>([
    [' usd ', 'USD'],
    ['rub', 'RUB'],
    ['EUR', 'UZS'],
    [undefined, 'UZS'],
  ])('normalises %j to %s', (code, expected) => {
    expect(normaliseCurrency(code)).toBe(expected);
  });

  it('uses a line or payment rate only when it is positive', () => {
    expect(effectiveRate('USD', DEFAULT_CURRENCY_CONFIG, 12900)).toBe(12900);
    expect(effectiveRate('USD', DEFAULT_CURRENCY_CONFIG, 0)).toBe(12600);
    expect(effectiveRate('UZS', DEFAULT_CURRENCY_CONFIG, 12900)).toBe(1);
  });
});

describe('conversions', () => {
  it.each<[string, number, CurrencyCode, number, number]>([
    ['sum stays whole', 47000.4, 'UZS', 1, 47000],
    ['dollars to two decimals', 100000, 'USD', 12600, 7.94],
    ['never negative', -5000, 'USD', 12600, 0],
    ['no usable rate leaves the amount', 5000, 'USD', 0, 5000],
  ])('base → currency: %s', (_name, amount, currency, rate, expected) => {
    expect(fromBase(amount, currency, rate)).toBe(expected);
  });

  it('rounds up when asking whether foreign cash covers a total', () => {
    expect(fromBaseRoundedUp(100000, 'USD', 12600)).toBe(7.94);
    expect(fromBaseRoundedUp(100800, 'USD', 12600)).toBe(8);
    expect(fromBaseRoundedUp(100801, 'USD', 12600)).toBe(8.01);
  });

  it('converts to base after rounding in the currency', () => {
    expect(toBase(7.936, 'USD', 12600)).toBe(100044);
    expect(toBase(5, 'USD', 12600)).toBe(63000);
    expect(toBase(1000.4, 'UZS', 1)).toBe(1000);
  });
});

describe('money display', () => {
  it.each<[number, CurrencyCode, string]>([
    [1234567, 'UZS', '1 234 567 сум'],
    [12, 'USD', '$12'],
    [12.5, 'USD', '$12,50'],
    [1234.567, 'USD', '$1 234,57'],
    [1400, 'RUB', '1 400 ₽'],
    [99.9, 'RUB', '99,90 ₽'],
    [-3.25, 'USD', '-$3,25'],
  ])('%s %s → %s', (amount, currency, text) => {
    expect(formatMoney(amount, currency)).toBe(text);
  });
});

describe('typed cash amounts', () => {
  it.each<[string, CurrencyCode, string, number]>([
    ['1 234,567', 'USD', '1234.56', 1234.56],
    ['007', 'UZS', '7', 7],
    ['12 500', 'UZS', '12500', 12500],
    ['1,5', 'UZS', '1', 1],
    [',5', 'RUB', '0.5', 0.5],
    ['1234567890123456', 'UZS', '123456789012', 123456789012],
    ['abc', 'UZS', '', 0],
    ['0', 'UZS', '0', 0],
  ])('%j in %s keeps %j', (typed, currency, cleaned, value) => {
    expect(cleanAmountText(typed, currency)).toBe(cleaned);
    expect(parseAmountText(typed, currency)).toBe(value);
  });
});
