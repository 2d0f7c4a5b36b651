import { describe, expect, it } from 'vitest';
import { lineFixture } from '../cart/testing';
import { DEFAULT_CURRENCY_CONFIG, mapCurrencyConfig } from '../money/currency';
import { receiptCurrencyTotals, saleCurrency, spreadProportionally, totalInCurrency } from './currencyTotals';
import { withCurrencyFigures, type CurrencyContext } from './lineCurrency';

const multi: CurrencyContext = { config: mapCurrencyConfig({ multiCurrencyEnabled: true }), receiptCurrency: 'UZS' };
const single: CurrencyContext = { config: DEFAULT_CURRENCY_CONFIG, receiptCurrency: 'UZS' };

describe('line currency figures', () => {
  it('repeats price, discount and total in the line currency', () => {
    const line = withCurrencyFigures(lineFixture({ id: 'a', price: 63000, qty: 2, discount: 6300, currency: 'USD' }), multi);
    expect(line).toMatchObject({ currency: 'USD', exchangeRate: 12600, priceCurrency: 5, discountCurrency: 0.5, totalCurrency: 9.5 });
  });

  it('keeps a line rate of its own currency and takes the configured one for a new currency', () => {
    const line = lineFixture({ id: 'a', price: 65000, currency: 'USD', exchangeRate: 13000 });
    expect(withCurrencyFigures(line, multi).priceCurrency).toBe(5);
    expect(withCurrencyFigures(line, multi, 'RUB')).toMatchObject({ currency: 'RUB', exchangeRate: 140, priceCurrency: 464.29 });
  });

  it('is the base currency at rate 1 while multi-currency is off', () => {
    const line = withCurrencyFigures(lineFixture({ id: 'a', price: 63000, currency: 'USD', exchangeRate: 12600 }), single);
    expect(line).toMatchObject({ currency: 'UZS', exchangeRate: 1, priceCurrency: 63000, totalCurrency: 63000 });
  });
});

describe('receipt totals per currency', () => {
  it('spreads units by largest remainder, ties to the earlier position, within limits', () => {
    expect(spreadProportionally(10, [1, 1, 1], [10, 10, 10])).toEqual([4, 3, 3]);
    // A discount never takes more from a line than its net.
    expect(spreadProportionally(10, [1, 1, 1])).toEqual([1, 1, 1]);
    expect(spreadProportionally(100, [50, 30, 20])).toEqual([50, 30, 20]);
    expect(spreadProportionally(7, [0, 0])).toEqual([0, 0]);
    expect(spreadProportionally(5, [3, 3], [1, 10])).toEqual([1, 4]);
  });

  it('takes the receipt discount in proportion and groups lines by currency', () => {
    const lines = [
      withCurrencyFigures(lineFixture({ id: 'a', price: 63000, currency: 'USD' }), multi),
      lineFixture({ id: 'b', price: 37000 }),
    ];
    expect(receiptCurrencyTotals(lines, 10000, multi)).toEqual([
      { currency: 'USD', baseAmount: 56700, amount: 4.5, rate: 12600 },
      { currency: 'UZS', baseAmount: 33300, amount: 33300, rate: 1 },
    ]);
  });

  it('drops currencies left with nothing to pay', () => {
    const lines = [lineFixture({ id: 'a', price: 1000, currency: 'USD' }), lineFixture({ id: 'b', price: 5000, discount: 5000 })];
    expect(receiptCurrencyTotals(lines, 0, multi).map((total) => total.currency)).toEqual(['USD']);
  });

  it('converts the base total for a currency the receipt has no goods in', () => {
    const totals = receiptCurrencyTotals([lineFixture({ id: 'a', price: 100000 })], 0, multi);
    expect(totalInCurrency(totals, 'USD', 100000, multi.config)).toEqual({ currency: 'USD', baseAmount: 100000, amount: 7.94, rate: 12600 });
  });

  it('records the sale in the receipt’s only currency, else the payment currency', () => {
    const usd = [{ currency: 'USD' as const, baseAmount: 63000, amount: 5, rate: 12600 }];
    expect(saleCurrency(usd, 'UZS', multi.config)).toBe('USD');
    expect(saleCurrency([...usd, { currency: 'UZS', baseAmount: 1000, amount: 1000, rate: 1 }], 'RUB', multi.config)).toBe('RUB');
    expect(saleCurrency([], 'RUB', single.config)).toBe('UZS');
  });
});
