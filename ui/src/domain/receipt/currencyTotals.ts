import {
  BASE_CURRENCY,
  effectiveRate,
  fromBase,
  normaliseCurrency,
  roundInCurrency,
  toBase,
  type CurrencyCode,
} from '../money/currency';
import { toMoney } from '../money/money';
import { spreadProportionally, type CurrencyTotal } from '../pricing/currencyTotals';
import { amount, type ReceiptCurrencyConfig, type ReceiptPayment, type ReceiptSaleItem } from './receiptSale';

// Per-currency figures of a receipt in multi-currency mode, read from the sale as it was recorded:
// what the customer owed in each currency the lines are priced in, and what the payments came to.

export type { CurrencyTotal };

// Line total in base money: quantity × price and the discount each rounded, never below zero.
export function lineNet(item: ReceiptSaleItem): number {
  return Math.max(0, toMoney(amount(item.qty) * amount(item.price)) - toMoney(amount(item.discount)));
}

export function itemCurrency(item: ReceiptSaleItem, config: ReceiptCurrencyConfig): CurrencyCode {
  return config.multiCurrencyEnabled ? normaliseCurrency(item.currency) : BASE_CURRENCY;
}

// The lines after the receipt discount, grouped by currency in order of first appearance;
// groups with nothing to pay are left out.
export function receiptCurrencyTotals(
  items: readonly ReceiptSaleItem[],
  receiptDiscount: number,
  config: ReceiptCurrencyConfig,
): CurrencyTotal[] {
  const nets = items.map(lineNet);
  const discount = Math.min(Math.max(0, toMoney(receiptDiscount)), nets.reduce((a, b) => a + b, 0));
  const shares = spreadProportionally(discount, nets);
  const groups = new Map<CurrencyCode, CurrencyTotal>();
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
    .map((group) => ({ ...group, baseAmount: toMoney(group.baseAmount), amount: roundInCurrency(group.amount, group.currency) }))
    .filter((group) => group.baseAmount !== 0);
}

export function paymentCurrency(payment: ReceiptPayment): CurrencyCode {
  return normaliseCurrency(payment.currency);
}

export function paymentInBase(payment: ReceiptPayment, config: ReceiptCurrencyConfig): number {
  if (typeof payment.amountBase === 'number' && Number.isFinite(payment.amountBase)) {
    return payment.amountBase;
  }
  const currency = paymentCurrency(payment);
  return toBase(amount(payment.amount), currency, effectiveRate(currency, config, payment.exchangeRate));
}

// Payments summed per currency, in order of first appearance.
export function paidPerCurrency(payments: readonly ReceiptPayment[]): Array<{ currency: CurrencyCode; amount: number }> {
  const sums = new Map<CurrencyCode, number>();
  for (const payment of payments) {
    const currency = paymentCurrency(payment);
    sums.set(currency, (sums.get(currency) ?? 0) + amount(payment.amount));
  }
  return [...sums.entries()].map(([currency, sum]) => ({ currency, amount: roundInCurrency(sum, currency) }));
}
