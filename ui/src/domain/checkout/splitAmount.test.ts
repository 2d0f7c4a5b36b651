import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG } from '../money/currency';
import { BONUS_KIND, DEBT_KIND, buildPaymentLine, kindOfMethod, type PaymentContext, type PaymentKind } from './paymentLine';
import { BUILT_IN_PAYMENT_METHODS } from './paymentMethods';
import { openPaymentWindow, type PaymentWindowState } from './paymentWindow';
import { openAmountDraft, saveAmountDraft } from './splitAmount';

const [cash, uzcard] = BUILT_IN_PAYMENT_METHODS.map(kindOfMethod) as [PaymentKind, PaymentKind];
const TOTAL = 47_000;
const context: PaymentContext = { config: DEFAULT_CURRENCY_CONFIG, totals: [{ currency: 'UZS', baseAmount: TOTAL, amount: TOTAL, rate: 1 }], total: TOTAL };
const customer = (bonusBalance: number) => ({ hasCustomer: true, bonusBalance });
const split = (lines: Array<[PaymentKind, number]>): PaymentWindowState => ({
  ...openPaymentWindow({ splitMode: true, initial: null, currency: 'UZS' }, context),
  lines: lines.map(([kind, amount]) => buildPaymentLine(kind, amount, 'UZS', context)),
});
const phone = (lines: Array<[PaymentKind, number]>): PaymentWindowState => ({ ...split(lines), splitMode: false });

describe('the amount dialog of split mode and phones', () => {
  it.each([
    ['split, nothing paid yet: cash is limited to the total', split([]), cash, customer(0), 'Доступно для этого способа', TOTAL, TOTAL],
    ['split, a card of 20 000: cash may take what is left', split([[uzcard, 20_000]]), cash, customer(0), 'Доступно для этого способа', 27_000, 27_000],
    ['phone, nothing else paid: cash has no limit, the surplus is change', phone([]), cash, customer(0), 'Без ограничения', null, TOTAL],
    ['phone, the window opened on cash for the whole total: a card may take all of it', phone([[cash, TOTAL]]), uzcard, customer(0), 'Доступно для этого способа', TOTAL, TOTAL],
    ['phone, a card paid: cash is held to what is left', phone([[uzcard, 40_000]]), cash, customer(0), 'Доступно для этого способа', 7_000, 7_000],
    ['bonuses stop at the balance', split([[uzcard, 20_000]]), BONUS_KIND, customer(5_000), 'Доступно для этого способа', 5_000, 5_000],
    ['credit stops at what is left', split([[uzcard, 40_000]]), DEBT_KIND, customer(0), 'Доступно для этого способа', 7_000, 7_000],
  ])('%s', (_name, state, kind, funds, label, limit, rest) => {
    const draft = openAmountDraft(state, kind, 'UZS', context, funds);
    expect({ label: draft.limitLabel, limit: draft.limit, rest: draft.rest }).toEqual({ label, limit, rest });
  });

  it('refuses an amount above the limit and keeps the lines as they were', () => {
    const state = split([[uzcard, 20_000]]);
    const draft = openAmountDraft(state, cash, 'UZS', context, customer(0));
    expect(saveAmountDraft(draft, 30_000, context, customer(0))).toEqual({ ok: false, error: 'Сумма больше доступного остатка' });
  });

  it('saves a new method after the others, edits an existing one in place, and drops a new one left at 0', () => {
    const state = split([[uzcard, 20_000]]);
    const added = saveAmountDraft(openAmountDraft(state, cash, 'UZS', context, customer(0)), 27_000, context, customer(0));
    expect(added.ok && added.state.lines.map((line) => [line.methodCode, line.amount])).toEqual([
      ['uzcard', 20_000],
      ['cash', 27_000],
    ]);

    const edited = saveAmountDraft(openAmountDraft(state, uzcard, 'UZS', context, customer(0)), 15_000, context, customer(0));
    expect(edited.ok && edited.state.lines.map((line) => [line.methodCode, line.amount])).toEqual([['uzcard', 15_000]]);

    const empty = saveAmountDraft(openAmountDraft(state, cash, 'UZS', context, customer(0)), 0, context, customer(0));
    expect(empty.ok && empty.state.lines).toHaveLength(1);
  });

  it('on a phone another method replaces the opening line only once its amount is saved', () => {
    const opening = phone([[cash, TOTAL]]);
    const draft = openAmountDraft(opening, uzcard, 'UZS', context, customer(0));
    expect(opening.lines.map((line) => line.methodCode)).toEqual(['cash']);
    const saved = saveAmountDraft(draft, 20_000, context, customer(0));
    expect(saved.ok && saved.state.lines.map((line) => [line.methodCode, line.amount])).toEqual([['uzcard', 20_000]]);
  });

  it('on a phone takes cash above the total as change', () => {
    const draft = openAmountDraft(phone([]), cash, 'UZS', context, customer(0));
    const saved = saveAmountDraft(draft, 50_000, context, customer(0));
    expect(saved.ok && saved.state.lines.map((line) => [line.amount, line.amountBase])).toEqual([[50_000, 50_000]]);
  });
});
