import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG } from '../money/currency';
import { orderAmountDue, reconcileOrderPayments, type ReadyOrder } from './orderHandout';
import { buildPaymentLine, kindOfMethod, type PaymentLine } from './paymentLine';
import { BUILT_IN_PAYMENT_METHODS } from './paymentMethods';
import { normaliseSalesChannels } from './salesChannels';

const context = { config: DEFAULT_CURRENCY_CONFIG, totals: [], total: 200000 };
const cashLine = (amount: number) => buildPaymentLine(kindOfMethod(BUILT_IN_PAYMENT_METHODS[0]!), amount, 'UZS', context);
const cardLine = (amount: number): PaymentLine => ({ ...buildPaymentLine(kindOfMethod(BUILT_IN_PAYMENT_METHODS[1]!), amount, 'UZS', context) });

const order = (fields: Partial<ReadyOrder>): ReadyOrder => ({
  id: '1',
  number: 'З-17',
  status: 'ready',
  total: 200000,
  prepaid: 50000,
  remaining: null,
  paymentStatus: 'partial',
  paymentMethod: 'card',
  payments: [],
  ...fields,
});

describe('handing out a ready order', () => {
  it.each<[string, Partial<ReadyOrder>, number]>([
    ['total less prepaid', {}, 150000],
    ['the remaining amount when given', { remaining: 120000 }, 120000],
    ['never above the total', { remaining: 250000 }, 200000],
    ['nothing when paid', { paymentStatus: 'paid' }, 0],
    ['never below zero', { prepaid: 250000 }, 0],
  ])('amount due: %s', (_name, fields, expected) => {
    expect(orderAmountDue(order(fields))).toBe(expected);
  });

  it('sends the recorded prepayment first when it matches', () => {
    const result = reconcileOrderPayments(order({ payments: [cardLine(50000)] }), [cashLine(150000)]);
    expect(result.ok && result.payments.map((line) => [line.method, line.amountBase])).toEqual([
      ['card', 50000],
      ['cash', 150000],
    ]);
  });

  it('replaces recorded prepayments that are off by more than the tolerance with one line', () => {
    const result = reconcileOrderPayments(order({ payments: [cardLine(49000)] }), [cashLine(150000)]);
    expect(result.ok && result.payments.map((line) => [line.method, line.currency, line.amountBase])).toEqual([
      ['card', 'UZS', 50000],
      ['cash', 'UZS', 150000],
    ]);
    const mixed = reconcileOrderPayments(order({ paymentMethod: 'mixed' }), [cashLine(150000)]);
    expect(mixed.ok && mixed.payments[0]?.method).toBe('cash');
  });

  it('stops when the amount due changed', () => {
    expect(reconcileOrderPayments(order({}), [cashLine(140000)])).toEqual({
      ok: false,
      error: 'Сумма к оплате по заказу изменилась. Ожидалось 150 000 сум, получено 140 000 сум.',
    });
  });
});

describe('sales channels', () => {
  it('cleans ids and names, drops repeats and enables the first when none is', () => {
    const channels = normaliseSalesChannels([
      { id: ' Instagram Shop! ', name: '  Инстаграм  ', enabled: false },
      { id: 'instagram-shop', name: 'Дубль', enabled: false },
      { id: '***', name: 'Без id', enabled: false },
    ]);
    expect(channels).toEqual([
      { id: 'instagram-shop', name: 'Инстаграм', enabled: true },
      { id: 'channel-3', name: 'Без id', enabled: false },
    ]);
  });

  it('offers the built-in channels when the settings have none and keeps at most 20', () => {
    expect(normaliseSalesChannels(undefined).map((channel) => channel.id)).toEqual(['store', 'phone', 'instagram', 'telegram', 'website']);
    expect(normaliseSalesChannels(Array.from({ length: 25 }, (_unused, index) => ({ id: `c${index}`, name: 'x' })))).toHaveLength(20);
  });
});
