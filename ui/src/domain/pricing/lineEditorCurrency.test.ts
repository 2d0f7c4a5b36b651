import { describe, expect, it } from 'vitest';
import { convertEntered, inCurrency, savedLineMoney } from './lineEditorCurrency';

const sum = { currency: 'UZS', rate: 1 } as const;
const usd = { currency: 'USD', rate: 12_650 } as const;
const rub = { currency: 'RUB', rate: 138 } as const;

describe('line editor money in the line currency', () => {
  it.each([
    ['sum shown in dollars, two decimals', 25_300, usd, 2],
    ['sum shown in roubles', 13_800, rub, 100],
    ['a rounding case: 10 000 sum is $0,79', 10_000, usd, 0.79],
    ['sum stays sum', 10_000, sum, 10_000],
  ] as const)('%s', (_name, base, to, shown) => {
    expect(inCurrency(base, to)).toBe(shown);
  });

  it('a change of currency goes through the base currency', () => {
    expect(convertEntered(2, usd, sum)).toBe(25_300);
    expect(convertEntered(25_300, sum, rub)).toBe(183.33);
    expect(convertEntered(100, rub, usd)).toBe(1.09);
  });

  it('saves base money, the discount capped at the gross in the line currency', () => {
    // 3 × $2 = $6 gross; a typed $10 discount is held to $6.
    expect(savedLineMoney(2, 3, 10, usd)).toEqual({ price: 25_300, discount: 75_900 });
    expect(savedLineMoney(2.5, 2, 0.5, usd)).toEqual({ price: 31_625, discount: 6_325 });
    expect(savedLineMoney(11_000, 2, 1_000, sum)).toEqual({ price: 11_000, discount: 1_000 });
  });
});
