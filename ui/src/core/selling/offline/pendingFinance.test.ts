import { describe, expect, it } from 'vitest';
import type { Json } from '../../offline/record';
import { AMOUNT_REQUIRED, recordPendingFinanceOperation } from './pendingFinance';
import { cashOperationBody } from '../../../test/cashOperationFixture';

// The workspace as a previous version of the till stored it; the backend's extra fields ride along.
const workspace = () => ({
  categories: [{ id: 2, type: 'income', name: 'Внесение наличных', active: true }],
  balances: [
    { id: 5, name: 'Касса наличные', balance: 120_000, currency: 'UZS', branchId: '2', active: true },
    { id: '6', name: 'Сейф USD', balance: 40, currency: 'USD' },
    { id: 7, name: 'Сейф RUB', balance: 'n/a', currency: 'RUB' },
  ],
  operations: [{ id: 90, type: 'expense', amount: 1 }],
});

const body = cashOperationBody;

// Which balance moves and how is the rule's (domain/finance); these show what the copy keeps.
describe('a cash operation in the offline copy', () => {
  it.each([
    ['at the top level', () => workspace()],
    ['inside `finance`, as the backend may send it', () => ({ finance: workspace() })],
  ])('moves the named balance of a workspace stored %s, keeps every other field, and lists the operation first', (_name, stored) => {
    const cache: Json = { financeWorkspace: stored(), shift: { id: 'keep' } };
    const record = recordPendingFinanceOperation(cache, body({}), 'local-finance-1-aaaaaa', '2026-12-15T12:00:01.000Z');
    const expected = workspace();
    expect(cache).toEqual({
      shift: { id: 'keep' },
      financeWorkspace: {
        categories: expected.categories,
        balances: [{ ...expected.balances[0], balance: 170_000 }, expected.balances[1], expected.balances[2]],
        operations: [record, ...expected.operations],
      },
    });
    expect(record).toEqual({
      ...body({}),
      id: 'local-finance-1-aaaaaa',
      categoryName: 'Внесение наличных',
      fromBalanceName: null,
      toBalanceName: 'Касса наличные',
      createdAt: '2026-12-15T12:00:01.000Z',
      offlinePending: true,
    });
  });

  it.each([
    // Balance ids stored as text are the same balances.
    ['a balance stored under a text id', body({ type: 'expense', fromBalanceId: 6, toBalanceId: null, amount: 12.35, currency: 'USD', amountBase: 154_375 }), 1, 27.65],
    // A figure the copy cannot read counts as nothing.
    ['a balance whose figure is unreadable', body({ toBalanceId: 7, currency: 'RUB', amount: 500, amountBase: 75_000 }), 2, 500],
  ] as const)('moves %s', (_name, operation, index, after) => {
    const cache: Json = { financeWorkspace: workspace() };
    recordPendingFinanceOperation(cache, operation, 'local-finance-1-aaaaaa', '');
    expect(((cache.financeWorkspace as Json).balances as Json[])[index]?.balance).toBe(after);
  });

  it.each([
    ['no amount', body({ amount: 0 }), AMOUNT_REQUIRED],
    ['dollars onto a rouble balance', body({ toBalanceId: 7, currency: 'USD', amount: 10, amountBase: 125_000 }), 'Баланс «Сейф RUB» ведётся в RUB, а операция — в USD.'],
  ] as const)('refuses %s and leaves the copy as it was', (_name, operation, message) => {
    const cache: Json = { financeWorkspace: workspace() };
    expect(() => recordPendingFinanceOperation(cache, operation, 'local-finance-1-aaaaaa', '')).toThrow(message);
    expect(cache).toEqual({ financeWorkspace: workspace() });
  });

  it('starts from the default categories when the copy has no workspace', () => {
    const cache: Json = {};
    const record = recordPendingFinanceOperation(cache, body({}), 'local-finance-1-aaaaaa', '');
    expect(record.categoryName).toBe('Внесение наличных');
    expect(((cache.financeWorkspace as Json).categories as Json[]).map((category) => category.name)).toEqual(['Продажи', 'Внесение наличных', 'Изъятие наличных', 'Возврат клиенту']);
    expect((cache.financeWorkspace as Json).balances).toEqual([]);
  });
});
