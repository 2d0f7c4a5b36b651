import { workspaceAfterOperation } from '../../../domain/finance/offlineOperation';
import type { FinanceOperationRecord } from '../../../domain/shift/financeOperation';
import type { OfflineCache } from '../../offline/cache';
import type { FinanceOperationBody } from '../api/sellingApi';

export { AMOUNT_REQUIRED, SOURCE_BALANCE_REQUIRED, TARGET_BALANCE_REQUIRED } from '../../../domain/finance/cashOperationEffects';

// A cash operation recorded while the backend is away, written into the copy's workspace (the
// rule is domain/finance/offlineOperation.ts). Throws, changing nothing, when the backend would
// refuse it.
export function recordPendingFinanceOperation(
  cache: Pick<OfflineCache, 'financeWorkspace'>,
  body: FinanceOperationBody,
  localId: string,
  createdAt: string,
): FinanceOperationRecord {
  const { workspace, operation } = workspaceAfterOperation(cache.financeWorkspace, body, localId, createdAt);
  cache.financeWorkspace = workspace;
  return operation;
}
