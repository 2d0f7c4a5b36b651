import { isObject } from '../../../domain/shared/json';
import { shiftClose, shiftOpenedOffline, unknownShiftClosed } from '../../../domain/shift/offlineShift';
import type { Json } from '../../offline/record';
import type { CloseShiftBody, OpenShiftBody } from '../api/sellingApi';

// A shift opened or closed while the backend is away, written into the copy (the rule is
// domain/shift/offlineShift.ts). The copy holds one shift, the register's current one.

export function recordOpenedShift(cache: Json, body: OpenShiftBody, openedAt: string): Json {
  const shift: Json = { ...shiftOpenedOffline(body, openedAt) };
  cache.shift = shift;
  return shift;
}

// The copy's own record of a known shift keeps whatever else the backend put in it.
export function recordClosedShift(cache: Json, shiftId: string, body: CloseShiftBody, closedAt: string, context: { registerId: string; storeId: string }): Json {
  const known = isObject(cache.shift) && String(cache.shift.id) === shiftId ? cache.shift : null;
  const shift: Json = known ? { ...known, ...shiftClose(body, closedAt) } : { ...unknownShiftClosed(shiftId, context, body, closedAt) };
  cache.shift = shift;
  return shift;
}
