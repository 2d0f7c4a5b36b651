import type { FinanceOperationBody } from '../core/selling/api/sellingApi';

// A cash-in of 50 000 sum to the register's drawer (balance 5), as the shift screen sends it.
export const cashOperationBody = (change: Partial<FinanceOperationBody> = {}): FinanceOperationBody => ({
  type: 'income',
  categoryId: 2,
  fromBalanceId: null,
  toBalanceId: 5,
  branchId: '2',
  amount: 50_000,
  currency: 'UZS',
  amountBase: 50_000,
  exchangeRate: 1,
  comment: '',
  counterparty: 'Касса: Касса 1',
  operationDate: '2026-12-15',
  operationAt: '2026-12-15T12:00:00.000Z',
  sourceClientId: 'till-1',
  clientOperationId: 'fin-1',
  ...change,
});
