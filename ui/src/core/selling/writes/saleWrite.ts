import type { Sale } from '../../../domain/checkout/saleRecord';
import { journalSaleOf } from '../../../domain/sale/journalSale';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import type { RequestFn } from '../../api/request';
import type { WriteSpec } from '../../data/dataService';
import { recordPendingSale } from '../offline/pendingSale';
import { serverShiftId, type ShiftWriteDeps } from './shiftWrite';
import { submitSale, type SaleOutcome } from '../api/submitSale';

export const CREATE_SALE = 'createSale';

export type SaleWriteResult = SaleOutcome | { kind: 'queued'; sale: Sale };

// What is queued: the same body under the same clientSaleId, so a sale the backend recorded before
// its answer was lost comes back as a replay, and the local id, which the flush maps to the
// server's id once the sale arrives. A queued sale prints nothing: the print request stays out.
export function queuedSaleArgs(body: SaleRequest, localId: string): unknown[] {
  const { printRequest: _print, ...rest } = body;
  return [rest, localId];
}

// The sale as the data service writes it: sent at once when it can, else recorded in the
// offline copy and queued. A desktop till must reach the backend when it asks for a server print
// job; a browser till (with offline mode on) queues the sale and skips the print.
//
// A sale in a shift whose opening still waits in the queue (`shiftQueued`) waits behind it even
// with the backend back: the backend does not know that shift yet, and the flush sends the sale
// with the server's shift id once the opening arrived.
export function saleWrite(
  request: RequestFn,
  body: SaleRequest,
  options: { desktop: boolean; now?: () => Date; shiftQueued?: boolean },
): WriteSpec<SaleWriteResult> {
  const now = options.now ?? (() => new Date());
  const shiftQueued = options.shiftQueued === true;
  return {
    remote: () => submitSale(request, body),
    local: (cache, _args, makeId) => ({ kind: 'queued', sale: recordPendingSale(cache, body, makeId('sale'), now().toISOString()) }),
    queueArgs: (result) => queuedSaleArgs(body, result.kind === 'queued' ? result.sale.id : ''),
    // A sale the backend took goes first in the copy's journal, so it is there if the backend goes away.
    post: (cache, result) => {
      if (result.kind !== 'sold') return;
      const sale = result.answer.sale;
      cache.sales = [journalSaleOf(sale), ...cache.sales.filter((entry) => entry.id !== sale.id)];
    },
    requireRemote: !shiftQueued && options.desktop && body.printRequest?.enabled === true,
    offlineFirst: shiftQueued,
  };
}

// A shift opened while the backend was away has a local id; once its opening arrived the sale
// names the server's shift.
export async function writeSale(deps: ShiftWriteDeps, body: SaleRequest, options: { desktop: boolean }): Promise<SaleWriteResult> {
  const serverId = body.shiftId ? serverShiftId(body.shiftId, (await deps.offline.current()).idMap) : body.shiftId;
  const sent = serverId !== null && serverId !== body.shiftId ? { ...body, shiftId: serverId } : body;
  return deps.data.write(CREATE_SALE, [sent], saleWrite(deps.request, sent, { ...options, shiftQueued: serverId === null }));
}
