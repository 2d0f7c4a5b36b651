import { normaliseCurrency } from '../money/currency';
import type { FinanceOperationRecord } from '../shift/financeOperation';
import { cashOperationEffects, DEFAULT_FINANCE_CATEGORIES, type CashOperationFacts } from './cashOperationEffects';
import type { FinanceWorkspace } from './financeWorkspace';

// A cash operation recorded while the backend is away: the branch's workspace with the balances
// moved (cashOperationEffects) and the operation listed first, until the queue sends it and the
// backend's workspace replaces this one.

export interface OfflineCashOperation extends CashOperationFacts {
  branchId: string | null;
  // When the cashier says it happened; empty for "now".
  operationAt: string;
}

// What the till shows without a workspace from the backend.
export function defaultWorkspace(): FinanceWorkspace {
  return {
    categories: DEFAULT_FINANCE_CATEGORIES.map(({ id, type, name, active }) => ({ id, type, name, active })),
    balances: [],
    operations: [],
  };
}

// Throws, with the backend's reason, when the backend would refuse the operation.
export function workspaceAfterOperation(
  known: FinanceWorkspace | null,
  operation: OfflineCashOperation,
  localId: string,
  createdAt: string,
): { workspace: FinanceWorkspace; operation: FinanceOperationRecord } {
  const workspace = known ?? defaultWorkspace();
  const entry = (item: { id: number; name: string }) => ({ id: String(item.id), name: item.name });
  const effects = cashOperationEffects(operation, {
    categories: workspace.categories.map(entry),
    balances: workspace.balances.map((balance) => ({ ...entry(balance), currency: balance.currency, balance: balance.balance })),
  });
  const moved = new Map(effects.moves.map((move) => [move.index, move.balance]));
  const record: FinanceOperationRecord = {
    id: localId,
    type: operation.type,
    fromBalanceId: operation.fromBalanceId,
    toBalanceId: operation.toBalanceId,
    branchId: operation.branchId,
    amount: operation.amount,
    currency: normaliseCurrency(operation.currency),
    amountBase: operation.amountBase,
    operationAt: operation.operationAt || createdAt,
  };
  return {
    workspace: {
      categories: workspace.categories,
      balances: workspace.balances.map((balance, index) => {
        const after = moved.get(index);
        return after === undefined ? balance : { ...balance, balance: after };
      }),
      operations: [record, ...workspace.operations],
    },
    operation: record,
  };
}
