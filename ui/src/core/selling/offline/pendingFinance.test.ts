import { describe, expect, it } from 'vitest';
import { mapFinanceWorkspace } from '../../../domain/finance/financeWorkspace';
import { readCache } from '../../offline/cache';
import { AMOUNT_REQUIRED, recordPendingFinanceOperation } from './pendingFinance';
import { cashOperationBody } from '../../../test/cashOperationFixture';

// The workspace as a previous version of the till stored it: text and number ids, a figure the
// copy cannot read, the backend's extra fields.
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
  ])('moves the named balance of a workspace stored %s and lists the operation first', (_name, stored) => {
    const cache = readCache({ financeWorkspace: stored() });
    const record = recordPendingFinanceOperation(cache, body({}), 'local-finance-1-aaaaaa', '2026-12-15T12:00:01.000Z');
    const expected = mapFinanceWorkspace(workspace());
    expect(cache.financeWorkspace).toEqual({
      categories: expected.categories,
      balances: [{ ...expected.balances[0], balance: 170_000 }, expected.balances[1], expected.balances[2]],
      operations: [record, ...expected.operations],
    });
    expect(record).toEqual({
      id: 'local-finance-1-aaaaaa',
      type: 'income',
      fromBalanceId: null,
      toBalanceId: 5,
      branchId: '2',
      amount: 50_000,
      currency: 'UZS',
      amountBase: 50_000,
      operationAt: '2026-12-15T12:00:00.000Z',
    });
    // What is written reads back as the same workspace.
    expect(readCache(JSON.parse(JSON.stringify(cache))).financeWorkspace).toEqual(cache.financeWorkspace);
  });

  it.each([
    // Balance ids stored as text are the same balances.
    ['a balance stored under a text id', body({ type: 'expense', fromBalanceId: 6, toBalanceId: null, amount: 12.35, currency: 'USD', amountBase: 154_375 }), 1, 27.65],
    // A figure the copy cannot read counts as nothing.
    ['a balance whose figure is unreadable', body({ toBalanceId: 7, currency: 'RUB', amount: 500, amountBase: 75_000 }), 2, 500],
  ] as const)('moves %s', (_name, operation, index, after) => {
    const cache = readCache({ financeWorkspace: workspace() });
    recordPendingFinanceOperation(cache, operation, 'local-finance-1-aaaaaa', '');
    expect(cache.financeWorkspace?.balances[index]?.balance).toBe(after);
  });

  it.each([
    ['no amount', body({ amount: 0 }), AMOUNT_REQUIRED],
    ['dollars onto a rouble balance', body({ toBalanceId: 7, currency: 'USD', amount: 10, amountBase: 125_000 }), 'Баланс «Сейф RUB» ведётся в RUB, а операция — в USD.'],
  ] as const)('refuses %s and leaves the copy as it was', (_name, operation, message) => {
    const cache = readCache({ financeWorkspace: workspace() });
    const before = structuredClone(cache);
    expect(() => recordPendingFinanceOperation(cache, operation, 'local-finance-1-aaaaaa', '')).toThrow(message);
    expect(cache).toEqual(before);
  });

  it('starts from the default categories when the copy has no workspace, dated now when the cashier gave no time', () => {
    const cache = readCache({});
    const record = recordPendingFinanceOperation(cache, body({ operationAt: '' }), 'local-finance-1-aaaaaa', '2026-12-15T12:00:01.000Z');
    expect(record.operationAt).toBe('2026-12-15T12:00:01.000Z');
    expect(cache.financeWorkspace?.categories.map((category) => category.name)).toEqual(['Продажи', 'Внесение наличных', 'Изъятие наличных', 'Возврат клиенту']);
    expect(cache.financeWorkspace?.balances).toEqual([]);
    expect(cache.financeWorkspace?.operations).toEqual([record]);
  });
});
