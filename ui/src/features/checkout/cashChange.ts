import { BASE_CURRENCY } from '../../domain/money/currency';
import { toMoney } from '../../domain/money/money';
import {
  canSubmitPayment,
  paymentSubmission,
  paymentSummary,
  setLineAmount,
  type CustomerFunds,
  type PaymentSubmission,
  type PaymentWindowState,
  type SubmitConditions,
} from '../../domain/checkout/paymentWindow';
import { buildPaymentLine, isBonusPayment, type PaymentContext, type PaymentLine } from '../../domain/checkout/paymentLine';

// Change beside a card. The window's own rule lets a cash line exceed what is left only while it
// is the only line with money; at the counter a customer pays part by card and hands over a
// banknote for the rest, and the surplus is change. So the one cash line (in sum) may carry more
// than is left as long as the other lines do not pay more than the total; the sale then records
// the cash line's tendered amount with only what stays in the drawer as its base amount.

function isSumCash(line: PaymentLine): boolean {
  return line.method === 'cash' && !isBonusPayment(line) && line.currency === BASE_CURRENCY;
}

function othersBase(lines: readonly PaymentLine[], index: number): number {
  return lines.reduce((sum, line, other) => (other === index ? sum : sum + line.amountBase), 0);
}

// The cash line that may carry change, when there is exactly one and the rest stay within the total.
function changeLineIndex(lines: readonly PaymentLine[], total: number): number {
  const cash = lines.flatMap((line, index) => (isSumCash(line) && line.amount > 0 ? [index] : []));
  if (cash.length !== 1 || cash[0] === undefined) {
    return -1;
  }
  return othersBase(lines, cash[0]) <= total ? cash[0] : -1;
}

// A typed amount for a line: the window's limits, except that the one cash line may go past
// what is left when another method already pays part of the receipt.
export function typeAmount(state: PaymentWindowState, index: number, amount: number, context: PaymentContext, funds: CustomerFunds): PaymentWindowState {
  const line = state.lines[index];
  if (!line) {
    return state;
  }
  const cashLines = state.lines.filter((other) => isSumCash(other) && other.amount > 0).length;
  const otherMoney = othersBase(state.lines, index) > 0;
  if (isSumCash(line) && otherMoney && cashLines <= 1 && othersBase(state.lines, index) <= context.total) {
    const typed = buildPaymentLine(line, amount, line.currency, context);
    return { ...state, lines: state.lines.map((existing, other) => (other === index ? typed : existing)), selectedIndex: index };
  }
  return setLineAmount(state, index, amount, context, funds);
}

export function canSubmit(state: PaymentWindowState, context: PaymentContext, conditions: SubmitConditions): boolean {
  if (canSubmitPayment(state, context, conditions)) {
    return true;
  }
  const withMoney = state.lines.filter((line) => line.amount > 0);
  if (!conditions.hasReceiptLines || conditions.busy || context.total <= 0 || withMoney.length < 2) {
    return false;
  }
  const { paid } = paymentSummary(withMoney, context.total);
  return paid >= context.total && changeLineIndex(withMoney, context.total) >= 0;
}

// What goes to the sale: as the window hands it over, with the change taken off the cash
// line's base amount so the base amounts add up to the total.
export function submission(state: PaymentWindowState, context: PaymentContext): PaymentSubmission {
  const handed = paymentSubmission(state, context);
  if (handed.payments.length < 2) {
    return handed;
  }
  const change = paymentSummary(handed.payments, context.total).change;
  const index = changeLineIndex(handed.payments, context.total);
  if (change <= 0 || index < 0) {
    return handed;
  }
  return {
    ...handed,
    payments: handed.payments.map((line, other) => (other === index ? { ...line, amountBase: toMoney(line.amountBase - change) } : line)),
  };
}
