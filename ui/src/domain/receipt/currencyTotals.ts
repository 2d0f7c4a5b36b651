import { BASE_CURRENCY, currencyDecimals, normalizeCurrency, roundHalfUp, type ReceiptCurrency } from './format';
import { amount, type ReceiptCurrencyConfig, type ReceiptPayment, type ReceiptSaleItem } from './receiptSale';

// Per-currency figures of a receipt in multi-currency mode: what the customer owes in each
// currency the lines are priced in, and what the payments come to.

export interface CurrencyTotal {
  currency: ReceiptCurrency;
  baseAmount: number;
  amount: number;
  // The rate of the group's first line.
  rate: number;
}

export function configuredRate(currency: ReceiptCurrency, config: ReceiptCurrencyConfig): number {
  const rate = currency === 'UZS' ? 1 : config.rates[currency];
  return rate > 0 ? rate : 1;
}

function effectiveRate(currency: ReceiptCurrency, config: ReceiptCurrencyConfig, rate: number | null | undefined): number {
  if (currency === BASE_CURRENCY) {
    return 1;
  }
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : configuredRate(currency, config);
}

export function fromBase(value: number, currency: ReceiptCurrency, rate: number): number {
  if (currency === BASE_CURRENCY) {
    return roundHalfUp(value);
  }
  return rate > 0 ? Math.max(0, roundHalfUp(value / rate, currencyDecimals(currency))) : value;
}

export function toBase(value: number, currency: ReceiptCurrency, rate: number): number {
  const rounded = roundHalfUp(value, currencyDecimals(currency));
  return currency === BASE_CURRENCY ? roundHalfUp(rounded) : roundHalfUp(rounded * (rate > 0 ? rate : 1));
}

// Line total in base money: quantity × price and the discount each rounded, never below zero.
export function lineNet(item: ReceiptSaleItem): number {
  return Math.max(0, roundHalfUp(amount(item.qty) * amount(item.price)) - roundHalfUp(amount(item.discount)));
}

export function itemCurrency(item: ReceiptSaleItem, config: ReceiptCurrencyConfig): ReceiptCurrency {
  return config.multiCurrencyEnabled ? normalizeCurrency(item.currency) : BASE_CURRENCY;
}

// Whole units in proportion to weights: whole parts first, then one unit each to the largest
// fractional parts (ties to the earlier line); no share exceeds its own weight.
function spread(total: number, weights: readonly number[]): number[] {
  const sum = weights.reduce((acc, weight) => acc + weight, 0);
  if (total <= 0 || sum <= 0) {
    return weights.map(() => 0);
  }
  const exact = weights.map((weight) => (total * weight) / sum);
  const shares = exact.map((value, index) => Math.min(Math.floor(value + 1e-9), weights[index] ?? 0));
  let left = total - shares.reduce((acc, share) => acc + share, 0);
  const order = exact
    .map((value, index) => ({ index, fraction: value - Math.floor(value + 1e-9) }))
    .sort((a, b) => b.fraction - a.fraction || a.index - b.index);
  while (left > 0) {
    let gave = false;
    for (const { index } of order) {
      if (left > 0 && (shares[index] ?? 0) < (weights[index] ?? 0)) {
        shares[index] = (shares[index] ?? 0) + 1;
        left -= 1;
        gave = true;
      }
    }
    if (!gave) {
      break;
    }
  }
  return shares;
}

// The lines after the receipt discount, grouped by currency in order of first appearance;
// groups with nothing to pay are left out.
export function receiptCurrencyTotals(
  items: readonly ReceiptSaleItem[],
  receiptDiscount: number,
  config: ReceiptCurrencyConfig,
): CurrencyTotal[] {
  const nets = items.map(lineNet);
  const discount = Math.min(Math.max(0, roundHalfUp(receiptDiscount)), nets.reduce((a, b) => a + b, 0));
  const shares = spread(discount, nets);
  const groups = new Map<ReceiptCurrency, CurrencyTotal>();
  items.forEach((item, index) => {
    const currency = itemCurrency(item, config);
    const base = (nets[index] ?? 0) - (shares[index] ?? 0);
    const rate = effectiveRate(currency, config, item.exchangeRate);
    const group = groups.get(currency) ?? { currency, baseAmount: 0, amount: 0, rate };
    group.baseAmount += base;
    group.amount += fromBase(base, currency, rate);
    groups.set(currency, group);
  });
  return [...groups.values()]
    .map((group) => ({
      ...group,
      baseAmount: roundHalfUp(group.baseAmount),
      amount: roundHalfUp(group.amount, currencyDecimals(group.currency)),
    }))
    .filter((group) => group.baseAmount !== 0);
}

// The receipt's total in one currency: its group, else the base total at the implied rate.
export function totalInCurrency(
  totals: readonly CurrencyTotal[],
  currency: ReceiptCurrency,
  baseTotal: number,
  config: ReceiptCurrencyConfig,
): number {
  const group = totals.find((total) => total.currency === currency);
  if (group) {
    return group.amount;
  }
  return fromBase(baseTotal, currency, configuredRate(currency, config));
}

export function paymentCurrency(payment: ReceiptPayment): ReceiptCurrency {
  return normalizeCurrency(payment.currency);
}

export function paymentInBase(payment: ReceiptPayment, config: ReceiptCurrencyConfig): number {
  if (typeof payment.amountBase === 'number' && Number.isFinite(payment.amountBase)) {
    return payment.amountBase;
  }
  const currency = paymentCurrency(payment);
  return toBase(amount(payment.amount), currency, effectiveRate(currency, config, payment.exchangeRate));
}

// Payments summed per currency, in order of first appearance.
export function paidPerCurrency(payments: readonly ReceiptPayment[]): Array<{ currency: ReceiptCurrency; amount: number }> {
  const sums = new Map<ReceiptCurrency, number>();
  for (const payment of payments) {
    const currency = paymentCurrency(payment);
    sums.set(currency, (sums.get(currency) ?? 0) + amount(payment.amount));
  }
  return [...sums.entries()].map(([currency, sum]) => ({ currency, amount: roundHalfUp(sum, currencyDecimals(currency)) }));
}
