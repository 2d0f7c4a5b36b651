import { lineNet, type CartLine } from '../cart/cartLine';
import { BASE_CURRENCY, configuredRate, effectiveRate, fromBase, roundInCurrency, type CurrencyCode, type CurrencyConfig } from '../money/currency';
import { nonNegativeMoney, sumMoney, toMoney, type Money } from '../money/money';
import { lineCurrency, type CurrencyContext } from './lineCurrency';

// What the receipt asks in one currency: the payment paths collect these.
export interface CurrencyTotal {
  currency: CurrencyCode;
  baseAmount: Money;
  amount: number;
  // The rate of the group's first line.
  rate: number;
}

// Whole units spread in proportion to weights, by largest remainder: whole parts first, then one
// unit each to the largest fractional parts (ties to the earlier position). No share exceeds its
// own limit.
export function spreadProportionally(amount: number, weights: readonly number[], limits: readonly number[] = weights): number[] {
  const totalWeight = weights.reduce((sum, weight) => sum + Math.max(0, weight), 0);
  if (amount <= 0 || totalWeight <= 0) {
    return weights.map(() => 0);
  }
  const exact = weights.map((weight) => (amount * Math.max(0, weight)) / totalWeight);
  const shares = exact.map((value, index) => Math.min(Math.floor(value + 1e-9), limits[index] ?? 0));
  let remaining = amount - shares.reduce((sum, share) => sum + share, 0);
  const order = exact
    .map((value, index) => ({ index, fraction: value - Math.floor(value + 1e-9) }))
    .sort((a, b) => b.fraction - a.fraction || a.index - b.index);
  // Lines at their limit pass their unit on; further rounds go the same way round.
  let gaveAny = true;
  while (remaining > 0 && gaveAny) {
    gaveAny = false;
    for (const { index } of order) {
      if (remaining <= 0) {
        break;
      }
      if ((shares[index] ?? 0) < (limits[index] ?? 0)) {
        shares[index] = (shares[index] ?? 0) + 1;
        remaining -= 1;
        gaveAny = true;
      }
    }
  }
  return shares;
}

// The receipt's lines after the receipt discount, grouped by currency in order of appearance.
// Groups with nothing to pay are left out.
export function receiptCurrencyTotals(lines: readonly CartLine[], receiptDiscount: number, context: CurrencyContext): CurrencyTotal[] {
  const nets = lines.map(lineNet);
  const discount = Math.min(nonNegativeMoney(receiptDiscount), sumMoney(nets));
  const shares = spreadProportionally(discount, nets);
  const groups = new Map<CurrencyCode, { baseAmount: number; amount: number; rate: number }>();
  lines.forEach((line, index) => {
    const currency = lineCurrency(line, context);
    const base = (nets[index] ?? 0) - (shares[index] ?? 0);
    const rate = effectiveRate(currency, context.config, line.currency === currency ? line.exchangeRate : undefined);
    const group = groups.get(currency) ?? { baseAmount: 0, amount: 0, rate };
    group.baseAmount += base;
    group.amount += fromBase(base, currency, rate);
    groups.set(currency, group);
  });
  return [...groups.entries()]
    .map(([currency, group]) => ({
      currency,
      baseAmount: toMoney(group.baseAmount),
      amount: roundInCurrency(group.amount, currency),
      rate: group.rate,
    }))
    .filter((total) => total.baseAmount !== 0);
}

// Sum per unit as the group's own figures imply it.
export function impliedRate(total: CurrencyTotal | undefined, currency: CurrencyCode, config: CurrencyConfig): number {
  if (currency === BASE_CURRENCY) {
    return 1;
  }
  if (total && total.baseAmount > 0 && total.amount > 0) {
    return toMoney(total.baseAmount / total.amount);
  }
  if (total && total.rate > 0) {
    return total.rate;
  }
  return configuredRate(currency, config);
}

// The receipt's total in one currency: its group, or the base total converted at the implied rate.
export function totalInCurrency(
  totals: readonly CurrencyTotal[],
  currency: CurrencyCode,
  baseTotal: Money,
  config: CurrencyConfig,
): CurrencyTotal {
  const group = totals.find((total) => total.currency === currency);
  if (group) {
    return group;
  }
  const rate = impliedRate(undefined, currency, config);
  return { currency, baseAmount: baseTotal, amount: fromBase(baseTotal, currency, rate), rate };
}

export function hasSeveralCurrencies(totals: readonly CurrencyTotal[]): boolean {
  return totals.length > 1;
}

// The currency a sale is recorded in: the receipt's only currency, else the one chosen for
// payment in multi-currency mode, else the base.
export function saleCurrency(totals: readonly CurrencyTotal[], paymentCurrency: CurrencyCode | null, config: CurrencyConfig): CurrencyCode {
  if (totals.length === 1 && totals[0]) {
    return totals[0].currency;
  }
  if (config.multiCurrencyEnabled && paymentCurrency) {
    return paymentCurrency;
  }
  return config.baseCurrency;
}
