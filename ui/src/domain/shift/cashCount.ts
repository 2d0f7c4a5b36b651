import { BASE_CURRENCY, configuredRate, formatMoney, roundInCurrency, type CurrencyCode, type CurrencyConfig } from '../money/currency';
import { toMoney, type Money } from '../money/money';
import { differenceKind, type DifferenceKind } from './shiftCash';
import type { CashByCurrency } from './shiftRecord';

// The drawer count typed when a shift opens or closes, one amount per currency.
export interface CashCount {
  // Currencies with a positive amount, rounded to their decimals.
  amountsByCurrency: CashByCurrency;
  // All of it in sum at the configured rates.
  amountBase: Money;
  // The sum entry alone: what openingCash / closingCash carry.
  baseCurrencyAmount: Money;
}

export function cashCount(entries: Readonly<CashByCurrency>, config: CurrencyConfig): CashCount {
  const amountsByCurrency: CashByCurrency = {};
  let base = 0;
  for (const [code, amount] of Object.entries(entries) as Array<[CurrencyCode, number | undefined]>) {
    const rounded = roundInCurrency(amount ?? 0, code);
    if (rounded > 0) {
      amountsByCurrency[code] = rounded;
      base += rounded * configuredRate(code, config);
    }
  }
  return { amountsByCurrency, amountBase: toMoney(base), baseCurrencyAmount: toMoney(amountsByCurrency[BASE_CURRENCY] ?? 0) };
}

export function shiftDialogHint(kind: 'open' | 'close', severalCurrencies: boolean): string {
  if (kind === 'open') {
    return severalCurrencies
      ? 'Пересчитайте наличные в кассе по каждой валюте перед началом продаж.'
      : 'Пересчитайте наличные в кассовом ящике и введите сумму перед началом продаж.';
  }
  return severalCurrencies
    ? 'Пересчитайте фактические наличные по каждой валюте перед закрытием смены.'
    : 'Пересчитайте фактические наличные перед закрытием смены. Сумма сохранится в отчёте смены в базовой валюте.';
}

// The count against the expectation in words: "Излишек 5 000 сум", "Недостача $0.25".
export function differenceText(amount: number, currency: CurrencyCode): { kind: DifferenceKind; text: string } {
  const kind = differenceKind(amount);
  if (kind === 'even') {
    return { kind, text: 'Без расхождений' };
  }
  return { kind, text: `${kind === 'surplus' ? 'Излишек' : 'Недостача'} ${formatMoney(Math.abs(amount), currency)}` };
}
