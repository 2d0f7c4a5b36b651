import { compareReplay, SALE_KEY_REUSED_CODE, storedSaleOfConflict, type ReplayDifference } from '../../../domain/checkout/replayComparison';
import { readSaleAnswer, type Sale, type SaleAnswer } from '../../../domain/checkout/saleRecord';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { ApiHttpError } from '../../api/errors';
import { jsonBody, type RequestFn } from '../../api/request';

export type SaleOutcome =
  // Recorded now, or a replay of this very sale.
  | { kind: 'sold'; answer: SaleAnswer }
  // The key was used before for a different sale: that one stands and this cart was not paid.
  | { kind: 'earlier-sale-stands'; sale: Sale | null; differences: ReplayDifference[] };

// The one way a sale leaves the till, at the checkout and from the offline queue alike: POST
// /sales with the cart's clientSaleId, so any repeat is recognised by the backend. A thrown
// network-type error means "status unknown": the caller keeps the sale and its key.
export async function submitSale(request: RequestFn, body: SaleRequest): Promise<SaleOutcome> {
  let json: unknown;
  try {
    json = await request('/sales', jsonBody(body));
  } catch (error) {
    if (error instanceof ApiHttpError && error.status === 409 && error.code === SALE_KEY_REUSED_CODE) {
      return { kind: 'earlier-sale-stands', sale: storedSaleOfConflict(error.body), differences: [] };
    }
    throw error;
  }
  const read = readSaleAnswer(json, body.printRequest?.enabled === true);
  if (!read.ok) {
    throw new ApiHttpError(read.status, read.message, { code: read.code });
  }
  if (read.answer.replayed) {
    const verdict = compareReplay(body, read.answer.sale);
    if (!verdict.matches) {
      return { kind: 'earlier-sale-stands', sale: read.answer.sale, differences: verdict.differences };
    }
  }
  return { kind: 'sold', answer: read.answer };
}

export const QUEUED_SALE_KEY_REUSED =
  'Офлайн-чек не отправлен: по этой корзине уже проведена другая продажа (сумма, оплаты или позиции отличаются), и она остаётся в силе. Проверьте журнал чеков.';

// The same call for a sale the queue sends later. There is no cashier to warn, so an earlier
// different sale under this key is a refusal: the flush keeps the operation among the failed ones
// for the cashier to see, rather than counting it as sent.
export async function submitQueuedSale(request: RequestFn, body: SaleRequest): Promise<Sale> {
  const outcome = await submitSale(request, body);
  if (outcome.kind === 'earlier-sale-stands') {
    throw new ApiHttpError(409, QUEUED_SALE_KEY_REUSED, { code: SALE_KEY_REUSED_CODE, body: { sale: outcome.sale } });
  }
  return outcome.answer.sale;
}
