import { BASE_CURRENCY, fromBaseRoundedUp, type CurrencyCode } from '../money/currency';
import { toMoney, type Money } from '../money/money';
import { impliedRate, totalInCurrency, type CurrencyTotal } from '../pricing/currencyTotals';
import {
  BONUS_KIND,
  buildPaymentLine,
  paymentAmountFor,
  isBonusPayment,
  isDebtPayment,
  paidBase,
  receiptPaymentMethod,
  type PaymentContext,
  type PaymentKind,
  type PaymentLine,
} from './paymentLine';
import type { ReceiptPaymentMethod } from '../cart/cart';

// The payment window's arithmetic: lines, limits, change and when "Провести" may be pressed.

export interface PaymentWindowState {
  // Opened with "mixed": lines are made one by one through the amount dialog.
  splitMode: boolean;
  lines: PaymentLine[];
  selectedIndex: number | null;
  // What the cashier typed into the amount field, if anything.
  typedAmount: number | null;
}

export interface PaymentSummary {
  paid: Money;
  remaining: Money;
  change: Money;
}

export function paymentSummary(lines: readonly PaymentLine[], total: Money): PaymentSummary {
  const paid = paidBase(lines);
  return { paid, remaining: Math.max(0, total - paid), change: Math.max(0, paid - total) };
}

export interface CustomerFunds {
  hasCustomer: boolean;
  bonusBalance: number;
}

function othersBase(lines: readonly PaymentLine[], index: number): Money {
  return paidBase(lines.filter((_line, other) => other !== index));
}

function othersHoldMoney(lines: readonly PaymentLine[], index: number): boolean {
  return lines.some((line, other) => other !== index && line.amount > 0);
}

// Change beside a card. At the counter a customer pays part by card and hands over a banknote for
// the rest; the surplus is change. So besides the lone cash line, the one cash line in sum may
// carry more than is left as long as the other lines do not pay more than the total; the sale then
// records its tendered amount with only what stays in the drawer as its base amount.
function isSumCash(line: PaymentLine): boolean {
  return line.method === 'cash' && !isBonusPayment(line) && line.currency === BASE_CURRENCY;
}

// Whether an amount typed into this line may go past what is left, as change beside other money.
function carriesChangeBeside(lines: readonly PaymentLine[], index: number, total: Money): boolean {
  const line = lines[index];
  if (!line || !isSumCash(line)) {
    return false;
  }
  const cashLines = lines.filter((other) => isSumCash(other) && other.amount > 0).length;
  const others = othersBase(lines, index);
  return others > 0 && cashLines <= 1 && others <= total;
}

// The cash line that carries change, when there is exactly one and the rest stay within the total.
function changeLineIndex(lines: readonly PaymentLine[], total: Money): number {
  const cash = lines.flatMap((line, index) => (isSumCash(line) && line.amount > 0 ? [index] : []));
  if (cash.length !== 1 || cash[0] === undefined) {
    return -1;
  }
  return othersBase(lines, cash[0]) <= total ? cash[0] : -1;
}

// The most a line may carry, in sum; null for no limit. Outside split mode a cash line alone may
// exceed the total: the surplus is change.
export function lineLimitBase(state: PaymentWindowState, index: number, total: Money, funds: CustomerFunds): Money | null {
  const line = state.lines[index];
  if (!line) {
    return 0;
  }
  if (!state.splitMode && line.method === 'cash' && !isBonusPayment(line) && !othersHoldMoney(state.lines, index)) {
    return null;
  }
  const left = Math.max(0, total - othersBase(state.lines, index));
  return isBonusPayment(line) ? Math.min(Math.max(0, funds.bonusBalance), left) : left;
}

function lineAt(kind: PaymentKind, amount: number, currency: CurrencyCode, context: PaymentContext): PaymentLine {
  return buildPaymentLine(kind, amount, currency, context);
}

// An amount for a line, held within the line's limit.
function withinLimit(state: PaymentWindowState, index: number, amount: number, context: PaymentContext, funds: CustomerFunds): PaymentLine | null {
  const line = state.lines[index];
  if (!line) {
    return null;
  }
  const candidate = lineAt(line, amount, line.currency, context);
  const limit = lineLimitBase(state, index, context.total, funds);
  if (limit === null || candidate.amountBase <= limit) {
    return candidate;
  }
  return lineAt(line, paymentAmountFor(limit, line.currency, context), line.currency, context);
}

// A typed amount for a line: held within the line's limit, except on the one cash line that may
// carry change beside other money.
export function setLineAmount(state: PaymentWindowState, index: number, amount: number, context: PaymentContext, funds: CustomerFunds): PaymentWindowState {
  const current = state.lines[index];
  const line =
    current && carriesChangeBeside(state.lines, index, context.total)
      ? lineAt(current, amount, current.currency, context)
      : withinLimit(state, index, amount, context, funds);
  if (!line) {
    return state;
  }
  return { ...state, lines: state.lines.map((existing, other) => (other === index ? line : existing)), selectedIndex: index };
}

export interface OpenOptions {
  splitMode: boolean;
  // The method the window opens with (outside split mode).
  initial: PaymentKind | null;
  currency: CurrencyCode;
}

// Outside split mode the initial method gets the whole total, one line per currency when the
// receipt has goods in several.
export function openPaymentWindow(options: OpenOptions, context: PaymentContext): PaymentWindowState {
  if (options.splitMode || options.initial === null) {
    return { splitMode: options.splitMode, lines: [], selectedIndex: null, typedAmount: null };
  }
  const kind = options.initial;
  const lines =
    context.totals.length > 1
      ? context.totals.map((total) => lineAt(kind, total.amount, total.currency, context))
      : [lineAt(kind, paymentAmountFor(context.total, options.currency, context), options.currency, context)];
  return { splitMode: false, lines, selectedIndex: 0, typedAmount: null };
}

export type ChooseResult = { ok: true; state: PaymentWindowState } | { ok: false; title: string; text: string };

export const BONUS_NEEDS_CUSTOMER = { title: 'Выберите клиента', text: 'Для оплаты бонусами нужен клиент' };
export const NO_BONUS = { title: 'Бонусов нет', text: 'У выбранного клиента нет доступных бонусов.' };

function sameKind(line: PaymentLine, kind: PaymentKind): boolean {
  return line.methodCode === kind.methodCode && line.method === kind.method;
}

// A method tapped outside split mode: it takes over a single full line nobody has typed into,
// gets what remains as a new line, or takes the typed amount on its existing line.
export function chooseMethod(
  state: PaymentWindowState,
  kind: PaymentKind,
  currency: CurrencyCode,
  context: PaymentContext,
  funds: CustomerFunds,
): ChooseResult {
  const isBonus = isBonusPayment(kind);
  if (isBonus && !funds.hasCustomer) {
    return { ok: false, ...BONUS_NEEDS_CUSTOMER };
  }
  if (isBonus && funds.bonusBalance <= 0) {
    return { ok: false, ...NO_BONUS };
  }
  const total = context.total;
  const existingIndex = state.lines.findIndex((line) => sameKind(line, kind));
  const only = state.lines.length === 1 ? state.lines[0] : undefined;
  if (only && existingIndex < 0 && state.typedAmount === null && only.amountBase >= total) {
    if (isBonus) {
      const bonus = Math.min(total, Math.max(0, funds.bonusBalance));
      const bonusLine = lineAt(BONUS_KIND, bonus, BASE_CURRENCY, context);
      const lines = bonus >= total ? [bonusLine] : [lineAt(only, paymentAmountFor(total - bonus, only.currency, context), only.currency, context), bonusLine];
      return { ok: true, state: { ...state, lines, selectedIndex: lines.length - 1 } };
    }
    const replaced = lineAt(kind, paymentAmountFor(total, only.currency, context), only.currency, context);
    return { ok: true, state: { ...state, lines: [replaced], selectedIndex: 0 } };
  }
  const { remaining } = paymentSummary(state.lines, total);
  if (existingIndex < 0) {
    if (remaining <= 0) {
      return { ok: true, state };
    }
    const lineCurrency = isBonus ? BASE_CURRENCY : currency;
    const added = { ...state, lines: [...state.lines, lineAt(kind, 0, lineCurrency, context)] };
    const index = added.lines.length - 1;
    return { ok: true, state: setLineAmount(added, index, paymentAmountFor(remaining, lineCurrency, context), context, funds) };
  }
  if (state.typedAmount !== null) {
    return { ok: true, state: setLineAmount(state, existingIndex, state.typedAmount, context, funds) };
  }
  return { ok: true, state: { ...state, selectedIndex: existingIndex } };
}

export function removePaymentLine(state: PaymentWindowState, index: number): PaymentWindowState {
  const lines = state.lines.filter((_line, other) => other !== index);
  return { ...state, lines, selectedIndex: lines.length > 0 ? Math.min(index, lines.length - 1) : null };
}

// Several currencies: every currency's goods are paid in that currency.
export function everyCurrencyAllocated(lines: readonly PaymentLine[], totals: readonly CurrencyTotal[]): boolean {
  return (
    totals.length > 1 &&
    totals.every((total) => {
      const paid = lines.filter((line) => line.currency === total.currency).reduce((sum, line) => sum + line.amount, 0);
      return paid + 1e-9 >= total.amount;
    })
  );
}

// A single foreign cash line covers the total when its amount is at least the total converted
// and rounded up: a customer cannot hand over a fraction of a cent.
export function singleForeignCashCovers(lines: readonly PaymentLine[], context: PaymentContext): boolean {
  const withMoney = lines.filter((line) => line.amount > 0);
  const line = withMoney[0];
  if (withMoney.length !== 1 || !line || line.method !== 'cash' || line.currency === BASE_CURRENCY) {
    return false;
  }
  const total = totalInCurrency(context.totals, line.currency, context.total, context.config);
  return line.amount >= fromBaseRoundedUp(context.total, line.currency, impliedRate(total, line.currency, context.config));
}

export interface SubmitConditions {
  hasReceiptLines: boolean;
  busy: boolean;
}

export function canSubmitPayment(state: PaymentWindowState, context: PaymentContext, conditions: SubmitConditions): boolean {
  const withMoney = state.lines.filter((line) => line.amount > 0);
  if (!conditions.hasReceiptLines || conditions.busy || context.total <= 0 || withMoney.length === 0) {
    return false;
  }
  const { paid } = paymentSummary(withMoney, context.total);
  const covered = paid >= context.total || singleForeignCashCovers(withMoney, context) || everyCurrencyAllocated(withMoney, context.totals);
  const onlyCash = withMoney.length === 1 && withMoney[0]?.method === 'cash' && !isBonusPayment(withMoney[0]);
  if (covered && (paid <= context.total || onlyCash)) {
    return true;
  }
  return withMoney.length >= 2 && paid >= context.total && changeLineIndex(withMoney, context.total) >= 0;
}

export function submitLabel(state: PaymentWindowState, enabled: boolean, busy: boolean): string {
  if (busy) {
    return 'Проводим...';
  }
  if (state.splitMode) {
    return enabled ? 'Подтвердить разделение' : 'Распределите всю сумму';
  }
  return 'Провести';
}

export interface PaymentSubmission {
  payments: PaymentLine[];
  paymentMethod: ReceiptPaymentMethod;
}

// What the window hands to the sale: the lines with money; a single foreign cash line that
// covers the total carries exactly the total as its base amount, and a cash line with change
// beside other lines has the change taken off its base amount, so the base amounts add up to the
// total.
export function paymentSubmission(state: PaymentWindowState, context: PaymentContext): PaymentSubmission {
  const payments = state.lines.filter((line) => line.amount > 0);
  const single = payments.length === 1 ? payments[0] : undefined;
  if (single) {
    const adjusted = singleForeignCashCovers(payments, context) ? [{ ...single, amountBase: toMoney(context.total) }] : payments;
    return { payments: adjusted, paymentMethod: receiptPaymentMethod(adjusted) };
  }
  const change = paymentSummary(payments, context.total).change;
  const index = changeLineIndex(payments, context.total);
  const adjusted =
    change > 0 && index >= 0 ? payments.map((line, other) => (other === index ? { ...line, amountBase: toMoney(line.amountBase - change) } : line)) : payments;
  return { payments: adjusted, paymentMethod: receiptPaymentMethod(adjusted) };
}

export function hasDebtLine(lines: readonly PaymentLine[]): boolean {
  return lines.some((line) => isDebtPayment(line) && line.amount > 0);
}

// The amount dialog of split mode and phones: its limit line and the refusal of a larger amount.
export function amountDialogLimit(state: PaymentWindowState, index: number, context: PaymentContext, funds: CustomerFunds) {
  const line = state.lines[index];
  const limitBase = lineLimitBase(state, index, context.total, funds);
  if (!line || limitBase === null) {
    return { label: 'Без ограничения', limit: null };
  }
  return { label: 'Доступно для этого способа', limit: paymentAmountFor(limitBase, line.currency, context) };
}

export const AMOUNT_ABOVE_LIMIT = 'Сумма больше доступного остатка';
