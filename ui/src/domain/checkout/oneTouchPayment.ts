import { BASE_CURRENCY, type CurrencyCode } from '../money/currency';
import type { Money } from '../money/money';
import type { ReceiptPaymentMethod } from '../cart/cart';
import {
  BONUS_KIND,
  DEBT_KIND,
  buildPaymentLine,
  kindOfMethod,
  paymentAmountFor,
  receiptPaymentMethod,
  type PaymentContext,
  type PaymentLine,
} from './paymentLine';
import type { CustomerPaymentCode } from './paymentMethodList';
import { BONUS_CODE, DEBT_CODE, firstCashMethod, methodKey, type PaymentMethod } from './paymentMethods';

// "К оплате" with the receipt's quick method, without opening the payment window.

export interface OneTouchRequest {
  // The receipt's quick method: a method's code, or "bonus" / "debt".
  code: string;
  methods: readonly PaymentMethod[];
  methodsLoaded: boolean;
  // The receipt total, or what remains of a ready order.
  amountDue: Money;
  currency: CurrencyCode;
  hasCustomer: boolean;
  bonusBalance: number;
}

export type OneTouchResult =
  | { kind: 'pay'; payments: PaymentLine[]; paymentMethod: ReceiptPaymentMethod }
  // The customer picker opens for this purpose, and the payment resumes with the chosen one.
  | { kind: 'needs-customer'; purpose: CustomerPaymentCode }
  | { kind: 'refused'; title: string; text: string };

const refused = (title: string, text: string): OneTouchResult => ({ kind: 'refused', title, text });

function pay(payments: PaymentLine[]): OneTouchResult {
  return { kind: 'pay', payments, paymentMethod: receiptPaymentMethod(payments) };
}

// Debt per currency: each currency owes up to its own share, the rest is owed in sum.
function debtLines(amountDue: Money, context: PaymentContext): PaymentLine[] {
  const lines: PaymentLine[] = [];
  let left = amountDue;
  for (const total of context.totals) {
    const share = Math.min(left, total.baseAmount);
    if (share > 0) {
      lines.push(buildPaymentLine(DEBT_KIND, paymentAmountFor(share, total.currency, context), total.currency, context));
      left -= share;
    }
  }
  if (left > 0) {
    const baseIndex = lines.findIndex((line) => line.currency === BASE_CURRENCY);
    const baseLine = lines[baseIndex];
    if (baseLine) {
      lines[baseIndex] = buildPaymentLine(DEBT_KIND, baseLine.amount + left, BASE_CURRENCY, context);
    } else {
      lines.push(buildPaymentLine(DEBT_KIND, left, BASE_CURRENCY, context));
    }
  }
  return lines;
}

export function oneTouchPayment(request: OneTouchRequest, context: PaymentContext): OneTouchResult {
  const code = request.code.trim().toLowerCase();
  const severalCurrencies = context.totals.length > 1;
  if (request.amountDue <= 0) {
    return refused('Оплата недоступна', 'Проверьте итог текущего чека.');
  }
  if (code === DEBT_CODE) {
    return request.hasCustomer ? pay(debtLines(request.amountDue, context)) : { kind: 'needs-customer', purpose: 'debt' };
  }
  if (code === BONUS_CODE) {
    if (!request.hasCustomer) {
      return { kind: 'needs-customer', purpose: 'bonus' };
    }
    if (request.bonusBalance <= 0) {
      return refused('Бонусов нет', 'У выбранного клиента нет доступных бонусов.');
    }
    if (severalCurrencies) {
      return refused('Бонусы недоступны', 'Чек содержит товары в разных валютах. Разделите товары на отдельные чеки.');
    }
    const bonus = Math.min(request.amountDue, request.bonusBalance);
    const bonusLine = buildPaymentLine(BONUS_KIND, bonus, BASE_CURRENCY, context);
    const rest = request.amountDue - bonus;
    if (rest <= 0) {
      return pay([bonusLine]);
    }
    const topUp = firstCashMethod(request.methods);
    if (!topUp) {
      return refused('Нет способа доплаты', 'Добавьте активный денежный способ оплаты для остатка после бонусов.');
    }
    const restLine = buildPaymentLine(kindOfMethod(topUp), paymentAmountFor(rest, request.currency, context), request.currency, context);
    return pay([restLine, bonusLine]);
  }
  const method = request.methodsLoaded ? request.methods.find((candidate) => methodKey(candidate) === code) : undefined;
  if (!method) {
    return refused('Выберите способ оплаты', 'Выберите доступный способ в основном ряду или в меню «Ещё».');
  }
  if (severalCurrencies) {
    return refused('Нельзя закрыть чек одной оплатой', 'В чеке используются разные валюты. Разделите позиции на отдельные чеки.');
  }
  return pay([
    buildPaymentLine(kindOfMethod(method), paymentAmountFor(request.amountDue, request.currency, context), request.currency, context),
  ]);
}
