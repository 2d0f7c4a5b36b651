import { asList, asRecord, isRecord, numberOr } from '../shared/json';
import { BASE_CURRENCY, isCurrencyCode, SUPPORTED_CURRENCIES, type CurrencyCode } from '../money/currency';

// Income, expense and profit per currency over a period, from the backend's currency report
// (sales and finance operations), with the total of all of them in one currency.

export interface CurrencyFigures {
  currency: CurrencyCode;
  income: number;
  expense: number;
  profit: number;
}

export interface CurrencyReport {
  // Only currencies with some income or expense, in the till's currency order.
  rows: CurrencyFigures[];
  consolidated: CurrencyFigures | null;
}

function figures(value: unknown): CurrencyFigures | null {
  const record = asRecord(value);
  const code = typeof record.currency === 'string' ? record.currency.trim().toUpperCase() : '';
  // A currency the till cannot name or format is left out rather than shown as sum.
  if (!isCurrencyCode(code)) {
    return null;
  }
  const income = numberOr(record.income, 0);
  const expense = numberOr(record.expense, 0);
  return { currency: code, income, expense, profit: numberOr(record.profit, income - expense) };
}

const hasMovement = (row: CurrencyFigures) => row.income !== 0 || row.expense !== 0;
const order = (currency: CurrencyCode) => SUPPORTED_CURRENCIES.indexOf(currency);

export function mapCurrencyReport(json: unknown): CurrencyReport {
  const body = asRecord(json);
  const rows = asList(body.rows)
    .map(figures)
    .filter((row): row is CurrencyFigures => row !== null && hasMovement(row))
    .sort((a, b) => order(a.currency) - order(b.currency));
  const consolidated = isRecord(body.consolidated) ? figures({ currency: BASE_CURRENCY, ...body.consolidated }) : null;
  return { rows, consolidated };
}
