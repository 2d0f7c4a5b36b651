import { describe, expect, it } from 'vitest';
import { mapCurrencyReport, type CurrencyReport } from './currencyReport';

describe('the currency report from the backend', () => {
  it.each<[string, unknown, CurrencyReport]>([
    [
      'keeps currencies with money in the till’s order, the total as sent',
      {
        rows: [
          { currency: 'USD', income: 40, expense: 12.25, profit: 27.75 },
          { currency: 'UZS', income: '450000', expense: 30000, profit: 420000 },
        ],
        consolidated: { currency: 'UZS', income: 954000, expense: 184350, profit: 769650 },
      },
      {
        rows: [
          { currency: 'UZS', income: 450000, expense: 30000, profit: 420000 },
          { currency: 'USD', income: 40, expense: 12.25, profit: 27.75 },
        ],
        consolidated: { currency: 'UZS', income: 954000, expense: 184350, profit: 769650 },
      },
    ],
    [
      'drops a currency with neither income nor expense, and one the till does not know',
      {
        rows: [
          { currency: 'RUB', income: 0, expense: 0, profit: 0 },
          { currency: 'EUR', income: 10, expense: 0, profit: 10 },
          { currency: 'usd', income: 0, expense: 5 },
        ],
        consolidated: { income: 0, expense: 63000 },
      },
      {
        rows: [{ currency: 'USD', income: 0, expense: 5, profit: -5 }],
        consolidated: { currency: 'UZS', income: 0, expense: 63000, profit: -63000 },
      },
    ],
    ['an answer without lists has nothing', { error: 'x' }, { rows: [], consolidated: null }],
  ])('%s', (_, answer, report) => {
    expect(mapCurrencyReport(answer)).toEqual(report);
  });
});
