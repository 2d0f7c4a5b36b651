// Number and money texts as the receipt prints them.

export type ReceiptCurrency = 'UZS' | 'USD' | 'RUB';

export const BASE_CURRENCY: ReceiptCurrency = 'UZS';

const DECIMALS: Readonly<Record<ReceiptCurrency, number>> = { UZS: 0, USD: 2, RUB: 2 };

export function normalizeCurrency(value: unknown, fallback: ReceiptCurrency = BASE_CURRENCY): ReceiptCurrency {
  const code = typeof value === 'string' ? value.trim().toUpperCase() : '';
  return code === 'UZS' || code === 'USD' || code === 'RUB' ? code : fallback;
}

export function currencyDecimals(currency: ReceiptCurrency): number {
  return DECIMALS[currency];
}

// Halves up; values within a hair of a half count as the half, so that binary noise such as
// 0.1 × 35 = 3.4999999999999996 does not lose a unit.
export function roundHalfUp(value: number, decimals = 0): number {
  if (!Number.isFinite(value)) {
    return 0;
  }
  const scaled = value * 10 ** decimals;
  const floor = Math.floor(scaled);
  const rounded = scaled - floor + 1e-9 * Math.max(1, Math.abs(scaled)) >= 0.5 ? floor + 1 : floor;
  return (rounded === 0 ? 0 : rounded) / 10 ** decimals;
}

function groupDigits(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

// Digits grouped by a plain blank, a decimal comma, decimals only when the value has them.
function formatNumber(value: number, maxDecimals: number, fixedDecimals: boolean): string {
  const sign = value < 0 ? '-' : '';
  const absolute = Math.abs(value);
  const [whole = '0', fraction = ''] = absolute.toFixed(maxDecimals).split('.');
  const shownFraction = fixedDecimals ? fraction : fraction.replace(/0+$/, '');
  return sign + groupDigits(whole) + (shownFraction !== '' ? ',' + shownFraction : '');
}

// The till's money display: "160 000 сум", "$12,50", "$12", "1 400 ₽".
function displayMoney(amount: number, currency: ReceiptCurrency): string {
  const rounded = roundHalfUp(amount, DECIMALS[currency]);
  if (currency === 'UZS') {
    return formatNumber(rounded, 0, false) + ' сум';
  }
  const text = formatNumber(Math.abs(rounded), 2, !Number.isInteger(rounded));
  const sign = rounded < 0 ? '-' : '';
  return currency === 'USD' ? `${sign}$${text}` : `${sign}${text} ₽`;
}

const CURRENCY_WORD = /\s(?:сум|so'm|soʻm)(?!\p{L})/gu;

// Money in the receipt's language: the sum's currency word is the language's own.
export function formatReceiptMoney(amount: number, currency: ReceiptCurrency, currencyWord: string): string {
  return displayMoney(amount, currency).replace(CURRENCY_WORD, ' ' + currencyWord);
}

// Quantities as Russian texts write them: to the gram, "1 234,5", "0,25", "3".
export function formatReceiptQuantity(quantity: number): string {
  return formatNumber(roundHalfUp(quantity, 3), 3, false);
}
