import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG, mapCurrencyConfig } from '../money/currency';
import type { PaymentContext } from './paymentLine';
import { BUILT_IN_PAYMENT_METHODS } from './paymentMethods';
import { oneTouchPayment, type OneTouchRequest } from './oneTouchPayment';

const sumReceipt = (total: number): PaymentContext => ({ config: DEFAULT_CURRENCY_CONFIG, totals: [{ currency: 'UZS', baseAmount: total, amount: total, rate: 1 }], total });
const request = (fields: Partial<OneTouchRequest>): OneTouchRequest => ({
  code: 'cash',
  methods: BUILT_IN_PAYMENT_METHODS,
  methodsLoaded: true,
  amountDue: 47000,
  currency: 'UZS',
  hasCustomer: true,
  bonusBalance: 0,
  ...fields,
});

const twoCurrencies: PaymentContext = {
  config: mapCurrencyConfig({ multiCurrencyEnabled: true }),
  totals: [
    { currency: 'USD', baseAmount: 63000, amount: 5, rate: 12600 },
    { currency: 'UZS', baseAmount: 37000, amount: 37000, rate: 1 },
  ],
  total: 120000,
};

describe('one-touch payment', () => {
  it('pays bonus first up to the balance and the rest in cash, as "mixed"', () => {
    const result = oneTouchPayment(request({ code: 'bonus', bonusBalance: 10000 }), sumReceipt(47000));
    expect(result).toMatchObject({ kind: 'pay', paymentMethod: 'mixed' });
    expect(result.kind === 'pay' && result.payments.map((line) => [line.method, line.methodCode, line.amountBase])).toEqual([
      ['cash', 'cash', 37000],
      ['card', 'bonus', 10000],
    ]);
  });

  it('owes debt per currency, the rest in sum', () => {
    const result = oneTouchPayment(request({ code: 'debt', amountDue: 120000 }), twoCurrencies);
    expect(result.kind === 'pay' && result.payments.map((line) => [line.method, line.currency, line.amount, line.amountBase])).toEqual([
      ['debt', 'USD', 5, 63000],
      ['debt', 'UZS', 57000, 57000],
    ]);
  });

  it('pays one line of the whole amount with a chosen method', () => {
    const result = oneTouchPayment(request({ code: 'UZCARD' }), sumReceipt(47000));
    expect(result).toMatchObject({ kind: 'pay', paymentMethod: 'card', payments: [{ methodCode: 'uzcard', amount: 47000 }] });
  });

  it.each<[string, Partial<OneTouchRequest>, PaymentContext, object]>([
    ['debt without a customer opens the picker', { code: 'debt', hasCustomer: false }, sumReceipt(47000), { kind: 'needs-customer', purpose: 'debt' }],
    ['bonus without a customer opens the picker', { code: 'bonus', hasCustomer: false }, sumReceipt(47000), { kind: 'needs-customer', purpose: 'bonus' }],
    ['no bonus', { code: 'bonus', bonusBalance: 0 }, sumReceipt(47000), { title: 'Бонусов нет' }],
    ['bonus on two currencies', { code: 'bonus', bonusBalance: 5000, amountDue: 120000 }, twoCurrencies, { title: 'Бонусы недоступны' }],
    ['bonus with no money method for the rest', { code: 'bonus', bonusBalance: 5000, methods: [] }, sumReceipt(47000), { title: 'Нет способа доплаты' }],
    ['one line on two currencies', { amountDue: 120000 }, twoCurrencies, { title: 'Нельзя закрыть чек одной оплатой' }],
    ['an unknown method', { code: 'crypto' }, sumReceipt(47000), { title: 'Выберите способ оплаты' }],
    ['methods still loading', { methodsLoaded: false }, sumReceipt(47000), { title: 'Выберите способ оплаты' }],
    ['nothing to pay', { amountDue: 0 }, sumReceipt(0), { title: 'Оплата недоступна', text: 'Проверьте итог текущего чека.' }],
  ])('%s', (_name, fields, context, expected) => {
    expect(oneTouchPayment(request(fields), context)).toMatchObject(expected);
  });
});
