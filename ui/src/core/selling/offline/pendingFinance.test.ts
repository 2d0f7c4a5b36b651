import { describe, expect, it } from 'vitest';
import type { Json } from '../../offline/record';
import { AMOUNT_REQUIRED, recordPendingFinanceOperation, SOURCE_BALANCE_REQUIRED, TARGET_BALANCE_REQUIRED } from './pendingFinance';
import { cashOperationBody } from '../../../test/cashOperationFixture';

const workspace = () => ({
  categories: [{ id: 2, type: 'income', name: 'Внесение наличных', active: true }],
  balances: [
    { id: 5, name: 'Касса наличные', balance: 120_000, currency: 'UZS' },
    { id: 6, name: 'Сейф USD', balance: 40, currency: 'USD' },
    { id: 7, name: 'Сейф RUB', balance: 1_000, currency: 'RUB' },
  ],
  operations: [{ id: 90, type: 'expense', amount: 1 }],
});

const body = cashOperationBody;

const balances = (cache: Json): Record<string, unknown> =>
  Object.fromEntries(((cache.financeWorkspace as Json).balances as Json[]).map((balance): [string, unknown] => [String(balance.id), balance.balance]));

describe('a cash operation in the offline copy', () => {
  it.each([
    ['cash in, UZS', body({}), { 5: 170_000, 6: 40, 7: 1_000 }],
    ['cash out, UZS', body({ type: 'expense', fromBalanceId: 5, toBalanceId: null, amount: 20_000, amountBase: 20_000 }), { 5: 100_000, 6: 40, 7: 1_000 }],
    // A dollar balance moves by the dollar amount, a sum balance by the base amount.
    ['cash out in dollars from a dollar balance', body({ type: 'expense', fromBalanceId: 6, toBalanceId: null, amount: 12.35, currency: 'USD', amountBase: 154_375, exchangeRate: 12_500 }), { 5: 120_000, 6: 27.65, 7: 1_000 }],
    ['cash in of dollars to a sum balance', body({ amount: 10, currency: 'USD', amountBase: 125_000, exchangeRate: 12_500 }), { 5: 245_000, 6: 40, 7: 1_000 }],
  ] as const)('%s moves the balance as the backend does and lists the operation first', (_name, operation, expected) => {
    const cache: Json = { financeWorkspace: workspace() };
    const record = recordPendingFinanceOperation(cache, operation, 'local-finance-1-aaaaaa', '2026-12-15T12:00:01.000Z');
    expect(balances(cache)).toEqual(expected);
    expect(record).toMatchObject({ id: 'local-finance-1-aaaaaa', clientOperationId: 'fin-1', offlinePending: true });
    expect(((cache.financeWorkspace as Json).operations as Json[]).map((entry) => entry.id)).toEqual(['local-finance-1-aaaaaa', 90]);
  });

  it.each([
    ['no amount', body({ amount: 0 }), AMOUNT_REQUIRED],
    ['an expense without a source balance', body({ type: 'expense', fromBalanceId: null, toBalanceId: 5 }), SOURCE_BALANCE_REQUIRED],
    ['an income without a target balance', body({ toBalanceId: null }), TARGET_BALANCE_REQUIRED],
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
  });
});
