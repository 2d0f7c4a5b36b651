import { describe, expect, it } from 'vitest';
import { lineFixture } from '../cart/testing';
import { cartTotals } from '../cart/cart';
import { patchLine } from '../cart/cart';
import { exactTotalApprovalKeys, exactTotalOpenRefusal, exactTotalRefusal, planExactTotal, type ExactTotalPlan } from './exactTotal';
import type { CartLine } from '../cart/cartLine';

const threeLines = ['a', 'b', 'c'].map((id) => lineFixture({ id, price: 10000 }));

// The receipt total after applying a plan, to check that it lands on the target.
function totalAfter(lines: readonly CartLine[], delivery: number, plan: ExactTotalPlan): number {
  const prices = new Map(plan.prices.map(({ id, price }) => [id, price]));
  const items = lines.map((line) => (prices.has(line.id) ? patchLine(line, { price: prices.get(line.id) }) : line));
  return cartTotals({ items, discount: plan.receiptDiscount, deliveryAmount: delivery }).receiptTotal;
}

describe('sale price tool', () => {
  it.each<[string, CartLine[], number, number, Array<{ id: string; price: number }>, number]>([
    ['a cut is a receipt discount', threeLines, 0, 25000, [], 5000],
    ['one sum more raises one line', threeLines, 0, 30001, [{ id: 'a', price: 10001 }], 0],
    ['three pieces cannot rise by one sum', [lineFixture({ id: 'a', price: 1000, qty: 3 })], 0, 3001, [{ id: 'a', price: 1001 }], 2],
    ['the surcharge follows the nets', [lineFixture({ id: 'a', price: 30000 }), lineFixture({ id: 'b', price: 10000 })], 0, 44000, [{ id: 'a', price: 33000 }, { id: 'b', price: 11000 }], 0],
    ['delivery alone is the floor', [lineFixture({ id: 'a', price: 50000 })], 20000, 20000, [], 50000],
    ['half a kilo: the price steps by two sum', [lineFixture({ id: 'a', price: 999, qty: 0.5 })], 0, 600, [{ id: 'a', price: 1199 }], 0],
  ])('%s', (_name, lines, delivery, requested, prices, receiptDiscount) => {
    const result = planExactTotal(lines, delivery, requested);
    if (!result.ok) {
      throw new Error(result.reason);
    }
    expect(result.plan.prices).toEqual(prices);
    expect(result.plan.receiptDiscount).toBe(receiptDiscount);
    expect(totalAfter(lines, delivery, result.plan)).toBe(requested);
  });

  it('refuses a target below the delivery and an empty receipt', () => {
    expect(planExactTotal([lineFixture({ id: 'a', price: 50000 })], 20000, 10000)).toMatchObject({
      ok: false,
      reason: 'below-minimum',
      bounds: { minimum: 20000, maximum: 70000 },
    });
    expect(planExactTotal([], 0, 1000)).toMatchObject({ ok: false, reason: 'empty' });
  });

  it('asks for the rights a plan needs', () => {
    const cut = planExactTotal(threeLines, 0, 25000);
    const raise = planExactTotal([lineFixture({ id: 'a', price: 1000, qty: 3 })], 0, 3001);
    if (!cut.ok || !raise.ok) {
      throw new Error('setup');
    }
    expect(exactTotalRefusal(cut.plan, { canChangePrice: true, canApplyDiscount: false })).toBe('Для суммы ниже текущей нужно разрешение на скидку.');
    expect(exactTotalRefusal(raise.plan, { canChangePrice: false, canApplyDiscount: true })).toBe('Для суммы выше текущей нужно разрешение на изменение цены.');
    expect(exactTotalRefusal(raise.plan, { canChangePrice: true, canApplyDiscount: false })).toBe(
      'Точная сумма требует разрешения на скидку из-за количества товара.',
    );
    expect(exactTotalRefusal(raise.plan, { canChangePrice: true, canApplyDiscount: true })).toBeNull();
    expect(exactTotalApprovalKeys(raise.plan)).toEqual(['pos.sales.changePrice', 'pos.sales.applyDiscount']);
    expect(exactTotalApprovalKeys(cut.plan)).toEqual(['pos.sales.applyDiscount']);
  });

  it.each([
    ['no right to change the price or give a discount', { canChangePrice: false, canApplyDiscount: false, lineCount: 2, readyOrder: false }, 'Нет права'],
    ['an empty receipt', { canChangePrice: true, canApplyDiscount: false, lineCount: 0, readyOrder: false }, 'Чек пуст'],
    ['a ready order', { canChangePrice: false, canApplyDiscount: true, lineCount: 1, readyOrder: true }, 'Цена заказа зафиксирована'],
    ['either right on an ordinary receipt', { canChangePrice: false, canApplyDiscount: true, lineCount: 1, readyOrder: false }, null],
  ])('opening the tool: %s', (_name, state, title) => {
    expect(exactTotalOpenRefusal(state)?.title ?? null).toBe(title);
  });
});
