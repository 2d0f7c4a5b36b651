import { BASE_CURRENCY, type CurrencyCode } from '../money/currency';
import { buildPaymentLine, isBonusPayment, paidBase, paymentAmountFor, type PaymentContext, type PaymentKind } from './paymentLine';
import { AMOUNT_ABOVE_LIMIT, amountDialogLimit, setLineAmount, type CustomerFunds, type PaymentWindowState } from './paymentWindow';

// The amount dialog of split mode and phones: one method's amount typed on its own, checked
// against what that method may still take instead of being cut down silently.

export interface AmountDraft {
  // The window's lines with this method's line in place (a new one at 0 until saved).
  state: PaymentWindowState;
  index: number;
  isNew: boolean;
  // "Доступно для этого способа" with its amount, or "Без ограничения".
  limitLabel: string;
  limit: number | null;
  // "Подставить весь остаток": what the other lines leave, in this line's currency.
  rest: number;
}

function sameKind(a: PaymentKind, b: PaymentKind): boolean {
  return a.methodCode === b.methodCode && a.method === b.method;
}

export function openAmountDraft(
  state: PaymentWindowState,
  kind: PaymentKind,
  currency: CurrencyCode,
  context: PaymentContext,
  funds: CustomerFunds,
): AmountDraft {
  const found = state.lines.findIndex((line) => sameKind(line, kind));
  // A phone's window opens with the whole total on one method; another method takes its place,
  // as a tap does on the till, once its amount is saved.
  const only = state.lines.length === 1 ? state.lines[0] : undefined;
  const replaces = !state.splitMode && found < 0 && only !== undefined && only.amountBase >= context.total;
  const base = replaces ? { ...state, lines: [], selectedIndex: null } : state;
  const existing = replaces ? -1 : found;
  const lineCurrency = isBonusPayment(kind) ? BASE_CURRENCY : currency;
  const draft =
    existing >= 0 ? base : { ...base, lines: [...base.lines, buildPaymentLine(kind, 0, lineCurrency, context)] };
  const index = existing >= 0 ? existing : draft.lines.length - 1;
  const line = draft.lines[index];
  const others = paidBase(draft.lines.filter((_line, other) => other !== index));
  const { label, limit } = amountDialogLimit(draft, index, context, funds);
  // A limited line's limit is already what is left for it (bonuses: no more than the balance).
  const rest = limit ?? paymentAmountFor(Math.max(0, context.total - others), line?.currency ?? lineCurrency, context);
  return { state: draft, index, isNew: existing < 0, limitLabel: label, limit, rest };
}

export type AmountSaveResult = { ok: true; state: PaymentWindowState } | { ok: false; error: string };

// Saving the dialog: an amount above the method's limit is refused; a new method left at 0 is
// not added.
export function saveAmountDraft(draft: AmountDraft, amount: number, context: PaymentContext, funds: CustomerFunds): AmountSaveResult {
  if (draft.limit !== null && amount > draft.limit) {
    return { ok: false, error: AMOUNT_ABOVE_LIMIT };
  }
  if (draft.isNew && amount <= 0) {
    const lines = draft.state.lines.filter((_line, other) => other !== draft.index);
    return { ok: true, state: { ...draft.state, lines, selectedIndex: lines.length > 0 ? lines.length - 1 : null } };
  }
  return { ok: true, state: { ...setLineAmount(draft.state, draft.index, amount, context, funds), typedAmount: null } };
}
