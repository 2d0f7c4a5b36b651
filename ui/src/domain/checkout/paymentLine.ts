import { BASE_CURRENCY, fromBase, roundInCurrency, toBase, type CurrencyCode, type CurrencyConfig } from '../money/currency';
import { toMoney, type Money } from '../money/money';
import { impliedRate, totalInCurrency, type CurrencyTotal } from '../pricing/currencyTotals';
import type { PaymentLineMethod, ReceiptPaymentMethod } from './paymentMethodList';
import { BONUS_CODE, DEBT_CODE, type PaymentMethod } from './paymentMethods';

export type { PaymentLineMethod };

// One entry of a payment. A bonus payment is method "card" with code "bonus".
export interface PaymentLine {
  method: PaymentLineMethod;
  methodCode: string;
  methodLabel: string;
  paymentMethodId: string | null;
  // In `currency`.
  amount: number;
  currency: CurrencyCode;
  amountBase: Money;
  exchangeRate: number;
}

export const BONUS_LABEL = 'Бонус';
export const DEBT_LABEL = 'В долг';

export interface PaymentKind {
  method: PaymentLineMethod;
  methodCode: string;
  methodLabel: string;
  paymentMethodId: string | null;
}

export function kindOfMethod(method: PaymentMethod): PaymentKind {
  return { method: method.method, methodCode: method.code, methodLabel: method.label, paymentMethodId: method.id || null };
}

export const BONUS_KIND: PaymentKind = { method: 'card', methodCode: BONUS_CODE, methodLabel: BONUS_LABEL, paymentMethodId: null };
export const DEBT_KIND: PaymentKind = { method: 'debt', methodCode: DEBT_CODE, methodLabel: DEBT_LABEL, paymentMethodId: null };

export function isBonusPayment(payment: Pick<PaymentLine, 'methodCode'>): boolean {
  return payment.methodCode === BONUS_CODE;
}

export function isDebtPayment(payment: Pick<PaymentLine, 'method'>): boolean {
  return payment.method === 'debt';
}

export interface PaymentContext {
  config: CurrencyConfig;
  // The receipt's totals per currency and its whole total.
  totals: readonly CurrencyTotal[];
  total: Money;
}

// Every payment line is built here: the amount rounded to its currency and not negative; a
// foreign amount is valued at the rate the receipt's own figures imply, and paying at least the
// receipt's total in that currency counts as exactly that total.
export function buildPaymentLine(kind: PaymentKind, amount: number, currency: CurrencyCode, context: PaymentContext): PaymentLine {
  const rounded = Math.max(0, roundInCurrency(amount, currency));
  if (currency === BASE_CURRENCY) {
    return { ...kind, amount: rounded, currency, amountBase: rounded, exchangeRate: 1 };
  }
  const total = totalInCurrency(context.totals, currency, context.total, context.config);
  const rate = impliedRate(total, currency, context.config);
  const amountBase = rounded >= total.amount && total.amount > 0 ? total.baseAmount : toBase(rounded, currency, rate);
  return { ...kind, amount: rounded, currency, amountBase, exchangeRate: rate };
}

// A base amount in a payment currency. The whole of the receipt's total in that currency is
// exactly that total, with no rounding left over.
export function paymentAmountFor(base: Money, currency: CurrencyCode, context: PaymentContext): number {
  if (currency === BASE_CURRENCY) {
    return base;
  }
  const total = totalInCurrency(context.totals, currency, context.total, context.config);
  if (base >= total.baseAmount) {
    return total.amount;
  }
  return fromBase(base, currency, impliedRate(total, currency, context.config));
}

export function paidBase(lines: readonly PaymentLine[]): Money {
  return toMoney(lines.reduce((sum, line) => sum + line.amountBase, 0));
}

// "mixed" for several lines with money, else the one line's method, else cash.
export function receiptPaymentMethod(lines: readonly PaymentLine[]): ReceiptPaymentMethod {
  const withMoney = lines.filter((line) => line.amount > 0);
  if (withMoney.length > 1) {
    return 'mixed';
  }
  return withMoney[0]?.method ?? 'cash';
}
