import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG } from '../money/currency';
import type { PaymentContext, PaymentKind } from './paymentLine';
import {
  canSubmitPayment,
  chooseMethod,
  openPaymentWindow,
  paymentSubmission,
  paymentSummary,
  setLineAmount,
  type PaymentWindowState,
} from './paymentWindow';

const CASH: PaymentKind = { method: 'cash', methodCode: 'cash', methodLabel: 'Наличные', paymentMethodId: '1' };
const CARD: PaymentKind = { method: 'card', methodCode: 'uzcard', methodLabel: 'Uzcard', paymentMethodId: '2' };
const CLICK: PaymentKind = { method: 'click', methodCode: 'click', methodLabel: 'Click', paymentMethodId: '3' };
const funds = { hasCustomer: false, bonusBalance: 0 };
const context = (total: number): PaymentContext => ({
  config: DEFAULT_CURRENCY_CONFIG,
  totals: [{ currency: 'UZS', baseAmount: total, amount: total, rate: 1 }],
  total,
});
const busy = { hasReceiptLines: true, busy: false };

function ok(result: ReturnType<typeof chooseMethod>): PaymentWindowState {
  if (!result.ok) throw new Error(result.text);
  return result.state;
}

// Card first, then the rest in cash: the way a cashier splits at the counter.
function cardThenCash(total: number, card: number, cash: number) {
  const ctx = context(total);
  let state = openPaymentWindow({ splitMode: false, initial: CASH, currency: 'UZS' }, ctx);
  state = ok(chooseMethod(state, CARD, 'UZS', ctx, funds));
  state = setLineAmount(state, 0, card, ctx, funds);
  state = ok(chooseMethod(state, CASH, 'UZS', ctx, funds));
  state = setLineAmount(state, 1, cash, ctx, funds);
  return { state, ctx };
}

describe('cash change beside a card', () => {
  it.each([
    // total, card, cash tendered, change shown, cash base sent, may submit
    [130_000, 100_000, 50_000, 20_000, 30_000, true],
    [130_000, 100_000, 30_000, 0, 30_000, true],
    [130_000, 100_000, 20_000, 0, 20_000, false],
  ])('total %i, card %i, cash %i: change %i, cash base %i', (total, card, cash, change, cashBase, allowed) => {
    const { state, ctx } = cardThenCash(total, card, cash);
    expect(paymentSummary(state.lines, total).change).toBe(change);
    expect(canSubmitPayment(state, ctx, busy)).toBe(allowed);
    if (allowed) {
      const sent = paymentSubmission(state, ctx);
      expect(sent.paymentMethod).toBe('mixed');
      expect(sent.payments.map((line) => [line.method, line.amount, line.amountBase])).toEqual([
        ['card', card, card],
        ['cash', cash, cashBase],
      ]);
      expect(sent.payments.reduce((sum, line) => sum + line.amountBase, 0)).toBe(total);
    }
  });

  it('keeps the window limits for every line but the one cash line', () => {
    const ctx = context(47_000);
    let state = openPaymentWindow({ splitMode: false, initial: CARD, currency: 'UZS' }, ctx);
    state = setLineAmount(state, 0, 20_000, ctx, funds);
    state = ok(chooseMethod(state, CLICK, 'UZS', ctx, funds));
    state = setLineAmount(state, 1, 90_000, ctx, funds);
    // Click is capped at what the card leaves.
    expect(state.lines.map((line) => line.amount)).toEqual([20_000, 27_000]);
    expect(paymentSummary(state.lines, 47_000).change).toBe(0);
  });

  it('a single cash line with change goes as the window hands it over', () => {
    const ctx = context(47_000);
    let state = openPaymentWindow({ splitMode: false, initial: CASH, currency: 'UZS' }, ctx);
    state = setLineAmount(state, 0, 50_000, ctx, funds);
    expect(canSubmitPayment(state, ctx, busy)).toBe(true);
    expect(paymentSubmission(state, ctx).payments.map((line) => [line.amount, line.amountBase])).toEqual([[50_000, 50_000]]);
  });
});
