import { BASE_CURRENCY, normaliseCurrency, type CurrencyCode } from '../money/currency';
import type { FinanceBalance, FinanceCategory } from '../shift/cashOperations';
import { mapFinanceOperation, type FinanceOperationRecord } from '../shift/financeOperation';
import { asList, asRecord, idOrNull, numberOr, pick, textOr, type JsonRecord } from '../shared/json';

// The branch's finance workspace as the shift screen and the offline copy hold it. The backend may
// send the lists at the top level or inside `finance`, in camelCase or snake_case.

export interface FinanceBalanceRecord extends FinanceBalance {
  branchName: string;
  balance: number;
  currency: CurrencyCode;
}

export interface FinanceWorkspace {
  categories: FinanceCategory[];
  balances: FinanceBalanceRecord[];
  // Newest first, as many as the backend lists; the shift's drawer count reads them.
  operations: FinanceOperationRecord[];
}

export function mapFinanceCategory(json: unknown): FinanceCategory {
  const record = asRecord(json);
  return {
    id: numberOr(record.id, 0),
    type: record.type === 'income' ? 'income' : 'expense',
    name: textOr(record.name),
    active: record.active !== false,
  };
}

export function mapFinanceBalance(json: unknown): FinanceBalanceRecord {
  const record = asRecord(json);
  return {
    id: numberOr(record.id, 0),
    branchId: idOrNull(pick(record, 'branchId', 'branch_id')),
    branchName: textOr(pick(record, 'branchName', 'branch_name')),
    name: textOr(record.name),
    balance: numberOr(record.balance, 0),
    currency: normaliseCurrency(record.currency, BASE_CURRENCY),
    active: record.active !== false,
  };
}

export function mapFinanceWorkspace(json: unknown): FinanceWorkspace {
  const top = asRecord(json);
  const inner: JsonRecord = Object.keys(asRecord(top.finance)).length > 0 ? asRecord(top.finance) : top;
  return {
    categories: asList(inner.categories).map(mapFinanceCategory),
    balances: asList(inner.balances).map(mapFinanceBalance),
    operations: asList(inner.operations).map(mapFinanceOperation),
  };
}
