import { fromBase, toBase, type CurrencyCode } from '../money/currency';
import type { Money } from '../money/money';
import { lineEditorTotals } from './discounts';

// The line editor's money in the line's own currency: what the fields show, what a change of
// currency turns them into (through the base currency), and the base figures a save stores.

export interface EditorCurrency {
  currency: CurrencyCode;
  // Sum per unit of the currency; 1 for the base.
  rate: number;
}

export function inCurrency(baseAmount: Money, to: EditorCurrency): number {
  return fromBase(baseAmount, to.currency, to.rate);
}

export function convertEntered(amount: number, from: EditorCurrency, to: EditorCurrency): number {
  return fromBase(toBase(amount, from.currency, from.rate), to.currency, to.rate);
}

// The price and the discount as typed in the line's currency, back in base money: the discount
// no more than the line's gross in that currency.
export function savedLineMoney(price: number, quantity: number, discount: number, at: EditorCurrency): { price: Money; discount: Money } {
  const totals = lineEditorTotals(price, quantity, discount, at.currency);
  return { price: toBase(price, at.currency, at.rate), discount: toBase(totals.discount, at.currency, at.rate) };
}
