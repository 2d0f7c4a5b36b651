import { normaliseCurrency, type CurrencyCode } from '../money/currency';
import { asRecord, idOrNull, numberOr, pick, textOr, toNumber } from '../shared/json';
import type { FinanceBalance, FinanceType } from './cashOperations';

// A money movement of the branch's finances as the workspace lists it, pending ones of the
// offline copy included. The shift reads those that put cash into the drawer or took it out.

export interface FinanceOperationRecord {
  id: string;
  type: FinanceType;
  fromBalanceId: number | null;
  toBalanceId: number | null;
  branchId: string | null;
  // In `currency`.
  amount: number;
  currency: CurrencyCode;
  amountBase: number;
  operationAt: string;
}

const balanceId = (value: unknown): number | null => toNumber(value) ?? null;

export function mapFinanceOperation(json: unknown): FinanceOperationRecord {
  const record = asRecord(json);
  const amount = numberOr(record.amount, 0);
  return {
    id: textOr(record.id),
    type: record.type === 'income' ? 'income' : 'expense',
    fromBalanceId: balanceId(pick(record, 'fromBalanceId', 'from_balance_id')),
    toBalanceId: balanceId(pick(record, 'toBalanceId', 'to_balance_id')),
    branchId: idOrNull(pick(record, 'branchId', 'branch_id')),
    amount,
    currency: normaliseCurrency(record.currency),
    amountBase: numberOr(pick(record, 'amountBase', 'amount_base'), amount),
    operationAt: textOr(pick(record, 'operationAt', 'operation_at', 'createdAt', 'created_at')),
  };
}

// The operations of this branch that moved the drawer's money: into the drawer balance or out
// of it. Without a drawer balance (a shop that keeps none) every operation of the branch counts.
export function drawerOperations(
  operations: readonly FinanceOperationRecord[],
  drawer: Pick<FinanceBalance, 'id'> | null,
  branchId: string,
): FinanceOperationRecord[] {
  return operations.filter((operation) => {
    if (operation.branchId !== null && operation.branchId !== branchId) return false;
    if (drawer === null) return true;
    return operation.type === 'income' ? operation.toBalanceId === drawer.id : operation.fromBalanceId === drawer.id;
  });
}
