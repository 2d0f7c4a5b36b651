import { describe, expect, it } from 'vitest';
import { canCheckout, paymentPrecheck, type PrecheckState } from './checkoutGate';

describe('checkout gate', () => {
  it.each<[string, Parameters<typeof canCheckout>[0], boolean]>([
    ['a receipt with a total', { lineCount: 2, receiptTotal: 47000, readyOrderStatus: null }, true],
    ['a free receipt', { lineCount: 1, receiptTotal: 0, readyOrderStatus: null }, false],
    ['an empty receipt', { lineCount: 0, receiptTotal: 0, readyOrderStatus: null }, false],
    ['a fully paid ready order', { lineCount: 1, receiptTotal: 0, readyOrderStatus: 'ready' }, true],
    ['an order that is no longer ready', { lineCount: 1, receiptTotal: 50000, readyOrderStatus: 'completed' }, false],
  ])('%s', (_name, state, expected) => {
    expect(canCheckout(state)).toBe(expected);
  });

  const fine: PrecheckState = { lineCount: 1, pricesConfirmed: true, backendUnreachable: false, canSell: true, canAcceptPayment: true, shiftOpen: true };

  it.each<[Partial<PrecheckState>, string | null]>([
    [{}, null],
    [{ lineCount: 0, shiftOpen: false }, 'Корзина пустая'],
    [{ pricesConfirmed: false, canSell: false }, 'Цены не подтверждены'],
    [{ backendUnreachable: true }, 'API недоступен'],
    [{ canSell: false }, 'Продажа недоступна'],
    [{ canAcceptPayment: false }, 'Оплата недоступна'],
    [{ shiftOpen: false }, 'Откройте смену'],
  ])('with %j stops at %s', (fields, title) => {
    expect(paymentPrecheck({ ...fine, ...fields })?.title ?? null).toBe(title);
  });
});
