import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG, mapCurrencyConfig } from '../money/currency';
import { kindOfMethod, BONUS_KIND, DEBT_KIND, buildPaymentLine, receiptPaymentMethod, type PaymentContext } from './paymentLine';
import { normalisePayments } from './paymentNormalisation';
import { BUILT_IN_PAYMENT_METHODS } from './paymentMethods';
import {
  canSubmitPayment,
  chooseMethod,
  lineLimitBase,
  openPaymentWindow,
  paymentSubmission,
  paymentSummary,
  removePaymentLine,
  setLineAmount,
  submitLabel,
  type PaymentWindowState,
} from './paymentWindow';

const [cash, uzcard] = BUILT_IN_PAYMENT_METHODS.map(kindOfMethod) as [ReturnType<typeof kindOfMethod>, ReturnType<typeof kindOfMethod>];
const context = (total: number): PaymentContext => ({ config: DEFAULT_CURRENCY_CONFIG, totals: [{ currency: 'UZS', baseAmount: total, amount: total, rate: 1 }], total });
const noCustomer = { hasCustomer: false, bonusBalance: 0 };
const ready = { hasReceiptLines: true, busy: false };

function chosen(result: ReturnType<typeof chooseMethod>): PaymentWindowState {
  if (!result.ok) {
    throw new Error(result.text);
  }
  return result.state;
}

describe('payment window', () => {
  it('gives change on cash and sends the tendered amount with the total as base', () => {
    const window = openPaymentWindow({ splitMode: false, initial: cash, currency: 'UZS' }, context(47000));
    const tendered = setLineAmount(window, 0, 50000, context(47000), noCustomer);
    expect(paymentSummary(tendered.lines, 47000)).toEqual({ paid: 50000, remaining: 0, change: 3000 });
    expect(canSubmitPayment(tendered, context(47000), ready)).toBe(true);
    const { payments, paymentMethod } = paymentSubmission(tendered, context(47000));
    expect(paymentMethod).toBe('cash');
    expect(normalisePayments(payments, 47000)).toEqual([expect.objectContaining({ amount: 50000, amountBase: 47000 })]);
  });

  // Typing more into the cash line then gives change (paymentChange.test.ts); the card stays capped.
  it('adds cash for what remains once another line holds money, and caps the card', () => {
    let window = openPaymentWindow({ splitMode: false, initial: uzcard, currency: 'UZS' }, context(47000));
    window = setLineAmount(window, 0, 20000, context(47000), noCustomer);
    window = chosen(chooseMethod(window, cash, 'UZS', context(47000), noCustomer));
    expect(window.lines.map((line) => [line.methodCode, line.amountBase])).toEqual([
      ['uzcard', 20000],
      ['cash', 27000],
    ]);
    window = setLineAmount(window, 0, 30000, context(47000), noCustomer);
    expect(window.lines[0]?.amount).toBe(20000);
    expect(receiptPaymentMethod(window.lines)).toBe('mixed');
  });

  it('lets a new method take over a full line nobody typed into', () => {
    const window = openPaymentWindow({ splitMode: false, initial: cash, currency: 'UZS' }, context(47000));
    const card = chosen(chooseMethod(window, uzcard, 'UZS', context(47000), noCustomer));
    expect(card.lines.map((line) => [line.methodCode, line.amount])).toEqual([['uzcard', 47000]]);
  });

  it('splits a full line with bonus: bonus up to the balance, the rest stays', () => {
    const window = openPaymentWindow({ splitMode: false, initial: cash, currency: 'UZS' }, context(47000));
    const withBonus = chosen(chooseMethod(window, BONUS_KIND, 'UZS', context(47000), { hasCustomer: true, bonusBalance: 10000 }));
    expect(withBonus.lines.map((line) => [line.methodCode, line.amountBase])).toEqual([
      ['cash', 37000],
      ['bonus', 10000],
    ]);
    const allBonus = chosen(chooseMethod(window, BONUS_KIND, 'UZS', context(47000), { hasCustomer: true, bonusBalance: 90000 }));
    expect(allBonus.lines.map((line) => [line.methodCode, line.amountBase])).toEqual([['bonus', 47000]]);
    expect(chooseMethod(window, BONUS_KIND, 'UZS', context(47000), noCustomer)).toMatchObject({ ok: false, title: 'Выберите клиента' });
  });

  it('caps a bonus line at the balance and a debt line at what remains', () => {
    const state: PaymentWindowState = {
      splitMode: true,
      lines: [buildPaymentLine(cash, 20000, 'UZS', context(47000)), buildPaymentLine(BONUS_KIND, 0, 'UZS', context(47000)), buildPaymentLine(DEBT_KIND, 0, 'UZS', context(47000))],
      selectedIndex: 0,
      typedAmount: null,
    };
    expect(lineLimitBase(state, 1, 47000, { hasCustomer: true, bonusBalance: 5000 })).toBe(5000);
    expect(lineLimitBase(state, 2, 47000, noCustomer)).toBe(27000);
    // In split mode even cash stops at the total.
    expect(lineLimitBase(state, 0, 47000, noCustomer)).toBe(47000);
  });

  it('adds nothing once the total is covered, and reselects after a removal', () => {
    const full = openPaymentWindow({ splitMode: false, initial: cash, currency: 'UZS' }, context(47000));
    const typed = { ...full, typedAmount: 47000 };
    expect(chosen(chooseMethod(typed, uzcard, 'UZS', context(47000), noCustomer))).toBe(typed);
    const two = { ...full, lines: [...full.lines, buildPaymentLine(uzcard, 0, 'UZS', context(47000))], selectedIndex: 1 };
    expect(removePaymentLine(two, 1)).toMatchObject({ selectedIndex: 0 });
    expect(removePaymentLine(full, 0)).toMatchObject({ lines: [], selectedIndex: null });
  });

  it.each<[string, PaymentWindowState, boolean]>([
    ['nothing paid', { splitMode: true, lines: [], selectedIndex: null, typedAmount: null }, false],
    ['short of the total', { splitMode: true, lines: [buildPaymentLine(cash, 40000, 'UZS', context(47000))], selectedIndex: 0, typedAmount: null }, false],
    ['card over the total', { splitMode: false, lines: [buildPaymentLine(uzcard, 50000, 'UZS', context(47000))], selectedIndex: 0, typedAmount: null }, false],
  ])('cannot submit: %s', (_name, state, expected) => {
    expect(canSubmitPayment(state, context(47000), ready)).toBe(expected);
  });

  it('labels the split-mode button by whether the total is allocated', () => {
    const split: PaymentWindowState = { splitMode: true, lines: [], selectedIndex: null, typedAmount: null };
    expect(submitLabel(split, false, false)).toBe('Распределите всю сумму');
    expect(submitLabel(split, true, false)).toBe('Подтвердить разделение');
    expect(submitLabel(split, true, true)).toBe('Проводим...');
  });
});

describe('foreign currency in the payment window', () => {
  const multi = mapCurrencyConfig({ multiCurrencyEnabled: true });
  const usdReceipt: PaymentContext = { config: multi, totals: [{ currency: 'USD', baseAmount: 100000, amount: 7.94, rate: 12600 }], total: 100000 };

  it('values a dollar line at the rate the receipt implies and counts paying it all as the total', () => {
    const part = buildPaymentLine(cash, 5, 'USD', usdReceipt);
    expect(part).toMatchObject({ amount: 5, exchangeRate: 12594, amountBase: 62970 });
    expect(buildPaymentLine(cash, 7.94, 'USD', usdReceipt).amountBase).toBe(100000);
  });

  it('accepts a single dollar cash line that covers goods and sum delivery, and sends exactly the total', () => {
    // Dollar goods of 100 000 plus 20 000 sum delivery: the dollar group alone is short of the total.
    const withDelivery: PaymentContext = { ...usdReceipt, total: 120000 };
    const short = { splitMode: false, lines: [buildPaymentLine(cash, 9.52, 'USD', withDelivery)], selectedIndex: 0, typedAmount: null };
    const enough = { ...short, lines: [buildPaymentLine(cash, 9.53, 'USD', withDelivery)] };
    expect(canSubmitPayment(short, withDelivery, ready)).toBe(false);
    expect(canSubmitPayment(enough, withDelivery, ready)).toBe(true);
    expect(paymentSubmission(enough, withDelivery).payments[0]).toMatchObject({ amount: 9.53, amountBase: 120000 });
  });
});
