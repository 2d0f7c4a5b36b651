import type { ControlEvent } from '../../../domain/cart/controlEvents';
import { asRecord } from '../../../domain/shared/json';
import { mapShift, type CashByCurrency, type Shift } from '../../../domain/shift/shiftRecord';
import { jsonBody, type RequestFn } from '../../api/request';

// Typed changes the selling screens make: held receipts, shifts and finance. Each maps its answer
// once, on arrival, into the domain records. Reads go through the data service (queries.ts);
// sales themselves through saleWrite.ts.

export interface OpenShiftBody {
  userId: string;
  storeId: string;
  registerId: string;
  sourceClientId: string;
  openingCash: number;
  openingCashByCurrency: CashByCurrency;
  clientShiftId: string;
}

export interface CloseShiftBody {
  closingCash: number;
  closingCashByCurrency: CashByCurrency;
  sourceClientId: string;
}

export interface FinanceOperationBody {
  type: 'income' | 'expense';
  categoryId: number | null;
  fromBalanceId: number | null;
  toBalanceId: number | null;
  branchId: string | null;
  amount: number;
  currency: string;
  amountBase: number;
  exchangeRate: number;
  comment: string;
  counterparty: string;
  operationDate: string;
  operationAt: string;
  sourceClientId: string;
  clientOperationId: string;
}

export interface SellingApi {
  createHeldReceipt(body: object): Promise<void>;
  restoreHeldReceipt(id: string, sourceClientId: string): Promise<void>;
  deleteHeldReceipt(id: string, sourceClientId: string): Promise<void>;
  openShift(body: OpenShiftBody): Promise<Shift>;
  closeShift(shiftId: string, body: CloseShiftBody): Promise<Shift>;
  createFinanceBalance(body: { name: string; branchId: string; balance: number; currency: string }): Promise<number>;
  createFinanceOperation(body: FinanceOperationBody): Promise<void>;
  // The owner's control feed; the answer carries nothing the till uses.
  reportControlEvent(event: ControlEvent): Promise<void>;
}

export function createSellingApi(request: RequestFn): SellingApi {
  return {
    async createHeldReceipt(body) {
      await request('/held-receipts', jsonBody(body));
    },
    async reportControlEvent(event) {
      await request('/telegram-reports/events', jsonBody(event));
    },
    async restoreHeldReceipt(id, sourceClientId) {
      await request(`/held-receipts/${encodeURIComponent(id)}/restore`, jsonBody({ sourceClientId }));
    },
    async deleteHeldReceipt(id, sourceClientId) {
      await request(`/held-receipts/${encodeURIComponent(id)}`, jsonBody({ sourceClientId }, 'DELETE'));
    },
    async openShift(body) {
      return mapShift((await request('/shifts/open', jsonBody(body))).shift);
    },
    async closeShift(shiftId, body) {
      return mapShift((await request(`/shifts/${encodeURIComponent(shiftId)}/close`, jsonBody(body))).shift);
    },
    async createFinanceBalance(body) {
      const answer = await request('/finance/balances', jsonBody(body));
      return Number(asRecord(answer.balance).id);
    },
    async createFinanceOperation(body) {
      await request('/finance/operations', jsonBody(body));
    },
  };
}
