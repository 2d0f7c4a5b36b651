import { describe, expect, it } from 'vitest';
import type { CurrencyReport } from '../../domain/shift/currencyReport';
import { currencyReportSection } from './currencyReportSection';

const rows = (report: CurrencyReport) => currencyReportSection(report).rows.map((row) => [row.label, row.detail, row.value]);

describe('the multi-currency section of the finance report', () => {
  it.each<[string, CurrencyReport, Array<[string, string, string]>]>([
    [
      'each currency in its own money, then the total in the one it was sent in',
      {
        rows: [{ currency: 'RUB', income: 1400, expense: 250.5, profit: 1149.5 }],
        consolidated: { currency: 'USD', income: 15.56, expense: 2.78, profit: 12.78 },
      },
      [
        ['Рубль (RUB)', 'Доход 1 400 ₽ · Расход 250,50 ₽', '1 149,50 ₽'],
        ['Сводный итог (USD)', 'Доход $15,56 · Расход $2,78', '$12,78'],
      ],
    ],
    ['a loss is shown as one', { rows: [{ currency: 'UZS', income: 0, expense: 40000, profit: -40000 }], consolidated: null }, [['Сум (UZS)', 'Доход 0 сум · Расход 40 000 сум', '-40 000 сум']]],
    // No money in any currency: the section says "Нет данных." rather than a total of zeros.
    ['nothing when no currency had money', { rows: [], consolidated: { currency: 'UZS', income: 0, expense: 0, profit: 0 } }, []],
  ])('%s', (_, report, expected) => {
    expect(rows(report)).toEqual(expected);
  });
});
