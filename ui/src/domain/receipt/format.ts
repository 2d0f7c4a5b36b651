import { formatMoney, type CurrencyCode } from '../money/currency';
import { groupDigits } from '../money/money';
import { roundTo } from '../money/rounding';

// Number and money texts as the receipt prints them: the till's money display with the receipt
// language's currency word, and quantities with grouped digits.

const CURRENCY_WORD = /\s(?:сум|so'm|soʻm)(?!\p{L})/gu;

// Money in the receipt's language: the sum's currency word is the language's own.
export function formatReceiptMoney(amount: number, currency: CurrencyCode, currencyWord: string): string {
  return formatMoney(Number.isFinite(amount) ? amount : 0, currency).replace(CURRENCY_WORD, ' ' + currencyWord);
}

// Quantities as Russian texts write them: to the gram, "1 234,5", "0,25", "3".
export function formatReceiptQuantity(quantity: number): string {
  const rounded = Number.isFinite(quantity) ? roundTo(quantity, 3) : 0;
  const [whole = '0', fraction = ''] = Math.abs(rounded).toFixed(3).split('.');
  const shownFraction = fraction.replace(/0+$/, '');
  return (rounded < 0 ? '-' : '') + groupDigits(whole) + (shownFraction !== '' ? ',' + shownFraction : '');
}
