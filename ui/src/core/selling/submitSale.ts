import { compareReplay, SALE_KEY_REUSED_CODE, storedSaleOfConflict, type ReplayDifference } from '../../domain/checkout/replayComparison';
import { readSaleAnswer, type Sale, type SaleAnswer } from '../../domain/checkout/saleRecord';
import type { SaleRequest } from '../../domain/checkout/saleRequest';
import { ApiHttpError } from '../api/errors';
import { jsonBody, type RequestFn } from '../api/request';

export type SaleOutcome =
  // Recorded now, or a replay of this very sale.
  | { kind: 'sold'; answer: SaleAnswer }
  // The key was used before for a different sale: that one stands and this cart was not paid.
  | { kind: 'earlier-sale-stands'; sale: Sale | null; differences: ReplayDifference[] };

// The one way a sale leaves the till: POST /sales with the cart's clientSaleId, so any repeat is
// recognised by the backend. The data service's offline queue will take this call over (queue
// when the backend cannot be reached, flush later with the same key); callers already treat a
// thrown network-type error as "status unknown" and keep the cart and its key.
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
