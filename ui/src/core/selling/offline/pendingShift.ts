import { isObject } from '../../../domain/shared/json';
import { emptyTotals } from '../../../domain/shift/shiftRecord';
import type { Json } from '../../offline/record';
import type { CloseShiftBody, OpenShiftBody } from '../api/sellingApi';

// A shift opened or closed while the backend is away: the record the copy holds until the queue
// sends the change and the backend's own shift replaces it. The copy holds one shift, the
// register's current one.

// The opening's client shift id is the shift's id until the server gives its own: sales rung up
// in the shift carry it and the flush swaps it for the server's id.
export function recordOpenedShift(cache: Json, body: OpenShiftBody, openedAt: string): Json {
  const shift: Json = {
    id: body.clientShiftId,
    number: '',
    status: 'open',
    openedAt,
    closedAt: null,
    activeSeconds: 0,
    userId: body.userId || null,
    storeId: body.storeId,
    registerId: body.registerId,
    openingCash: body.openingCash,
    closingCash: null,
    openingCashByCurrency: { ...body.openingCashByCurrency },
    closingCashByCurrency: null,
    totals: { ...emptyTotals() },
    offlinePending: true,
  };
  cache.shift = shift;
  return shift;
}

// The copy's shift with this id closed with the drawer count. A copy that no longer holds it (a
// reload from the backend took another one in) gets a closed record made from what is known, so
// the screen shows the close it asked for.
export function recordClosedShift(cache: Json, shiftId: string, body: CloseShiftBody, closedAt: string, context: { registerId: string; storeId: string }): Json {
  const known = isObject(cache.shift) && String(cache.shift.id) === shiftId ? cache.shift : null;
  const shift: Json = {
    ...(known ?? {
      id: shiftId,
      number: '',
      openedAt: closedAt,
      activeSeconds: 0,
      userId: null,
      storeId: context.storeId,
      registerId: context.registerId,
      openingCash: 0,
      openingCashByCurrency: {},
      totals: { ...emptyTotals() },
    }),
    status: 'closed',
    closedAt,
    closingCash: body.closingCash,
    closingCashByCurrency: { ...body.closingCashByCurrency },
    offlinePending: true,
  };
  cache.shift = shift;
  return shift;
}
