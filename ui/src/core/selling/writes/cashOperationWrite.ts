import { jsonBody, type RequestFn } from '../../api/request';
import type { DataService, WriteSpec } from '../../data/dataService';
import type { SafeStorage } from '../../storage/keyValue';
import { recordPendingFinanceOperation } from '../offline/pendingFinance';
import { pendingMoneyKey, pendingMoneySend } from '../offline/pendingMoney';
import type { FinanceOperationBody } from '../api/sellingApi';

export const CREATE_FINANCE_OPERATION = 'createFinanceOperation';

// Cash put into or taken out of the drawer, as the data service writes it: sent at once when it
// can, else moved in the copy's workspace and queued under its clientOperationId, by which the
// backend knows a repeat.
// A browser also keeps a copy of what it sent until the answer comes (pendingMoney.ts).
export function financeOperationWrite(
  request: RequestFn,
  body: FinanceOperationBody,
  options: { pendingCopy?: { storage: SafeStorage; baseUrl: string }; now?: () => Date } = {},
): WriteSpec<CashOperationResult> {
  const now = options.now ?? (() => new Date());
  const post = async (sent: object): Promise<CashOperationResult> => {
    await request('/finance/operations', jsonBody(sent));
    return { offlinePending: false };
  };
  const copy = options.pendingCopy;
  const pending = copy ? pendingMoneySend(copy.storage, pendingMoneyKey(['finance', copy.baseUrl, body.branchId ?? '']), post) : null;
  return {
    remote: () => (pending ? pending.send({ ...body }) : post({ ...body })),
    local: (cache, _args, makeId) => {
      recordPendingFinanceOperation(cache, body, makeId('finance'), now().toISOString());
      pending?.dropOwnCopy();
      return { offlinePending: true };
    },
  };
}

export interface CashOperationResult {
  // Kept on the till until the queue sends it.
  offlinePending: boolean;
}

export async function writeFinanceOperation(
  data: Pick<DataService, 'write'>,
  request: RequestFn,
  body: FinanceOperationBody,
  options: { pendingCopy?: { storage: SafeStorage; baseUrl: string } } = {},
): Promise<CashOperationResult> {
  return data.write(CREATE_FINANCE_OPERATION, [body], financeOperationWrite(request, body, options));
}
