import { lineNet, type CartLine } from '../cart/cartLine';
import { currencyDecimals, type CurrencyCode } from '../money/currency';
import { nonNegativeMoney, sumMoney, toMoney, type Money } from '../money/money';
import { roundTo } from '../money/rounding';

// The receipt discount can take at most the sum of line nets.
export function receiptDiscountMaximum(lines: readonly CartLine[]): Money {
  return sumMoney(lines.map(lineNet));
}

export function clampReceiptDiscount(value: number, lines: readonly CartLine[]): Money {
  return Math.min(nonNegativeMoney(value), receiptDiscountMaximum(lines));
}

// Percent typed on the discount keypad to an amount; the percent stops at 100.
export function discountFromPercent(maximum: Money, percent: number): Money {
  return toMoney((maximum * Math.min(100, Math.max(0, percent))) / 100);
}

// Switching the keypad from amount to percent. An empty receipt gives 0, not a division by zero.
export function percentFromDiscount(amount: number, maximum: Money): number {
  return maximum > 0 ? toMoney((amount / maximum) * 100) : 0;
}

// The payment window's "Скидка (%)": the total after a percent off the reference.
export function amountAfterPercent(reference: Money, percent: number): Money {
  return Math.max(0, toMoney(reference * (1 - percent / 100)));
}

// "Со скидкой" back to a percent with two decimals at most; 0 for a zero reference.
export function percentFromAmountAfter(reference: Money, amountAfter: number): number {
  return reference > 0 ? roundTo(((reference - amountAfter) / reference) * 100, 2) : 0;
}

export interface LineEditorTotals {
  gross: number;
  discount: number;
  total: number;
}

// The line editor's live figures, in the line's currency.
export function lineEditorTotals(price: number, quantity: number, discount: number, currency: CurrencyCode): LineEditorTotals {
  const gross = roundTo(Math.max(0, price * quantity), currencyDecimals(currency));
  const applied = Math.min(Math.max(0, discount), gross);
  return { gross, discount: applied, total: roundTo(gross - applied, currencyDecimals(currency)) };
}
