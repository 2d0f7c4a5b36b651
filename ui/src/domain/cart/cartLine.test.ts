import { describe, expect, it } from 'vitest';
import { canIncrease, lineGross, lineNet, screenQuantity, storeQuantity, type CartLine } from './cartLine';
import { lineFixture } from './testing';

describe('line amounts', () => {
  it.each<[Partial<CartLine>, number, number]>([
    [{ price: 12500, qty: 3, discount: 2500 }, 37500, 35000],
    [{ price: 999, qty: 0.5, discount: 0 }, 500, 500],
    [{ price: 1000, qty: 2, discount: 5000 }, 2000, 0],
    [{ price: 1000, qty: 1, discount: -300 }, 1000, 1000],
    [{ price: 1000, qty: 1, discount: 99.5 }, 1000, 900],
  ])('%j: gross %s, net %s', (fields, gross, net) => {
    const line = lineFixture({ id: 'a', ...fields });
    expect(lineGross(line)).toBe(gross);
    expect(lineNet(line)).toBe(net);
  });
});

describe('quantity rules', () => {
  it.each<[string, Partial<CartLine>, number, number]>([
    ['bouquet is always one', { type: 'bouquet' }, 5, 1],
    ['three decimals', { stock: 10 }, 1.23456, 1.235],
    ['at least one thousandth', { stock: 10 }, 0, 0.001],
    ['capped at the stock', { stock: 2 }, 5, 2],
    ['no cap below zero allowed', { stock: 2, allowNegativeStock: true }, 5, 5],
    ['no cap for services', { type: 'service', stock: 0 }, 5, 5],
    ['no cap without a stock figure', {}, 5, 5],
  ])('store rule: %s', (_name, fields, requested, expected) => {
    expect(storeQuantity(lineFixture({ id: 'a', ...fields }), requested)).toBe(expected);
  });

  it.each<[string, number, number, number | null, number]>([
    ['lowering is always accepted', 5, 2, 3, 2],
    ['raising stops at the cap', 1, 5, 3, 3],
    ['raising an oversold line keeps it', 5, 7, 3, 5],
    ['no cap', 1, 50, null, 50],
  ])('screen rule: %s', (_name, current, requested, cap, expected) => {
    expect(screenQuantity(current, requested, cap)).toBe(expected);
  });

  it('enables "+" only when it would raise the quantity', () => {
    expect(canIncrease(2, 3)).toBe(true);
    expect(canIncrease(3, 3)).toBe(false);
    expect(canIncrease(3, null)).toBe(true);
  });
});
