import type { CartLine } from '../cart/cartLine';
import { lineGross } from '../cart/cartLine';
import { BASE_CURRENCY, effectiveRate, fromBase, type CurrencyCode, type CurrencyConfig } from '../money/currency';

export interface CurrencyContext {
  config: CurrencyConfig;
  // The currency a line without its own takes: the receipt's currency.
  receiptCurrency: CurrencyCode;
}

export function lineCurrency(line: Pick<CartLine, 'currency'>, context: CurrencyContext): CurrencyCode {
  if (!context.config.multiCurrencyEnabled) {
    return BASE_CURRENCY;
  }
  return line.currency ?? context.receiptCurrency;
}

// The line's money in its display currency, recomputed whenever price, discount, quantity or
// currency change. A new currency takes the configured rate; the same one keeps the line's own.
export function withCurrencyFigures(line: CartLine, context: CurrencyContext, currency?: CurrencyCode): CartLine {
  const target = currency && context.config.multiCurrencyEnabled ? currency : lineCurrency(line, context);
  const ownRate = target === line.currency ? line.exchangeRate : undefined;
  const rate = effectiveRate(target, context.config, ownRate);
  const gross = lineGross(line);
  return {
    ...line,
    currency: target,
    exchangeRate: rate,
    priceCurrency: fromBase(line.price, target, rate),
    discountCurrency: fromBase(Math.min(line.discount, gross), target, rate),
    totalCurrency: fromBase(Math.max(0, gross - line.discount), target, rate),
  };
}
