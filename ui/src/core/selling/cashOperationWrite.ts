import { jsonBody, type RequestFn } from '../api/request';
import type { DataService, WriteSpec } from '../data/dataService';
import type { Json } from '../offline/record';
import { recordPendingFinanceOperation } from './pendingFinance';
import type { FinanceOperationBody } from './sellingApi';

export const CREATE_FINANCE_OPERATION = 'createFinanceOperation';

const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);

// Cash put into or taken out of the drawer, as the data service writes it: sent at once when it
// can, else moved in the copy's workspace and queued under its clientOperationId, by which the
// backend knows a repeat.
export function financeOperationWrite(request: RequestFn, body: FinanceOperationBody, now: () => Date = () => new Date()): WriteSpec<Json> {
  return {
    remote: async () => {
      const answer = await request('/finance/operations', jsonBody(body));
      return isObject(answer.operation) ? answer.operation : {};
    },
    local: (cache, _args, makeId) => recordPendingFinanceOperation(cache, body, makeId('finance'), now().toISOString()),
  };
}

export interface CashOperationResult {
  // Kept on the till until the queue sends it.
  offlinePending: boolean;
}

export async function writeFinanceOperation(data: Pick<DataService, 'write'>, request: RequestFn, body: FinanceOperationBody): Promise<CashOperationResult> {
  const record = await data.write(CREATE_FINANCE_OPERATION, [body], financeOperationWrite(request, body));
  return { offlinePending: record.offlinePending === true };
}
