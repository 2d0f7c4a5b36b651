import { describe, expect, it } from 'vitest';
import {
  AMOUNT_REQUIRED,
  cashOperationEffects,
  SOURCE_BALANCE_REQUIRED,
  TARGET_BALANCE_REQUIRED,
  type BalanceFigures,
  type CashOperationFacts,
} from './cashOperationEffects';

const categories = [
  { id: '1', name: 'Продажи' },
  { id: '2', name: 'Внесение наличных' },
];
const balances: BalanceFigures[] = [
  { id: '5', name: 'Касса наличные', balance: 120_000, currency: 'UZS' },
  { id: '6', name: 'Сейф USD', balance: 40, currency: 'USD' },
  { id: '7', name: 'Сейф RUB', balance: 1_000, currency: 'RUB' },
  // A balance that names no currency is kept in sum.
  { id: '8', name: 'Старая касса', balance: 0.1, currency: '' },
];

// A cash-in of 50 000 sum to the drawer (balance 5).
const operation = (change: Partial<CashOperationFacts> = {}): CashOperationFacts => ({
  type: 'income',
  categoryId: 2,
  fromBalanceId: null,
  toBalanceId: 5,
  amount: 50_000,
  currency: 'UZS',
  amountBase: 50_000,
  ...change,
});

describe('cashOperationEffects', () => {
  it.each([
    ['cash in, sum', operation(), [{ index: 0, balance: 170_000 }], { toBalanceName: 'Касса наличные', fromBalanceName: null }],
    ['cash out, sum', operation({ type: 'expense', fromBalanceId: 5, toBalanceId: null, amount: 20_000, amountBase: 20_000 }), [{ index: 0, balance: 100_000 }], { fromBalanceName: 'Касса наличные', toBalanceName: null }],
    // A dollar balance moves by the dollar amount, without binary drift.
    ['cash out in dollars from a dollar balance', operation({ type: 'expense', fromBalanceId: 6, toBalanceId: null, amount: 12.35, currency: 'USD', amountBase: 154_375 }), [{ index: 1, balance: 27.65 }], { fromBalanceName: 'Сейф USD' }],
    // A sum balance moves by the base amount.
    ['dollars into a sum balance', operation({ amount: 10, currency: 'USD', amountBase: 125_000 }), [{ index: 0, balance: 245_000 }], {}],
    ['sum into a balance without a currency', operation({ toBalanceId: 8, amount: 0.2, amountBase: 0.2 }), [{ index: 3, balance: 0.3 }], { toBalanceName: 'Старая касса' }],
    // Only the side the type names moves: an income's source balance stays.
    ['an income naming a source balance too', operation({ fromBalanceId: 6 }), [{ index: 0, balance: 170_000 }], { fromBalanceName: null }],
    // A balance the till does not know is the backend's to check.
    ['a balance missing from the workspace', operation({ toBalanceId: 99 }), [], { toBalanceName: null }],
  ] as const)('%s', (_name, facts, moves, names) => {
    const effects = cashOperationEffects(facts, { categories, balances });
    expect(effects.moves).toEqual(moves);
    expect(effects).toMatchObject(names);
  });

  it.each([
    ['a known category', 2, 'Внесение наличных'],
    ['an unknown category', 9, null],
    ['no category', null, null],
  ] as const)('names %s', (_name, categoryId, categoryName) => {
    expect(cashOperationEffects(operation({ categoryId }), { categories, balances }).categoryName).toBe(categoryName);
  });

  it.each([
    ['no amount', operation({ amount: 0 }), AMOUNT_REQUIRED],
    ['a negative amount', operation({ amount: -5 }), AMOUNT_REQUIRED],
    ['an expense without a source balance', operation({ type: 'expense', fromBalanceId: null, toBalanceId: 5 }), SOURCE_BALANCE_REQUIRED],
    ['an income without a target balance', operation({ toBalanceId: null }), TARGET_BALANCE_REQUIRED],
    ['dollars onto a rouble balance', operation({ toBalanceId: 7, currency: 'USD', amount: 10, amountBase: 125_000 }), 'Баланс «Сейф RUB» ведётся в RUB, а операция — в USD.'],
    ['roubles out of a dollar balance', operation({ type: 'expense', fromBalanceId: 6, toBalanceId: null, currency: 'RUB', amount: 10, amountBase: 1_500 }), 'Баланс «Сейф USD» ведётся в USD, а операция — в RUB.'],
  ] as const)('refuses %s', (_name, facts, message) => {
    expect(() => cashOperationEffects(facts, { categories, balances })).toThrow(message);
  });
});
