import type { CurrencyCode } from '../money/currency';
import { buildPaymentLine, isBonusPayment, paymentAmountFor, type PaymentContext } from './paymentLine';
import type { PaymentWindowState } from './paymentWindow';

// "Валюта оплаты": the window's lines move to another currency at the receipt's rates. A line
// that covered the whole total keeps covering it exactly; bonuses stay in sum.
export function convertPaymentLines(state: PaymentWindowState, currency: CurrencyCode, context: PaymentContext): PaymentWindowState {
  const lines = state.lines.map((line) => {
    if (isBonusPayment(line) || line.currency === currency) return line;
    const base = Math.min(line.amountBase, context.total);
    return buildPaymentLine(line, paymentAmountFor(base, currency, context), currency, context);
  });
  return { ...state, lines, typedAmount: null };
}
