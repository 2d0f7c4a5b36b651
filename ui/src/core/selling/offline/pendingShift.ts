import { shiftClose, shiftOpenedOffline, unknownShiftClosed } from '../../../domain/shift/offlineShift';
import type { Shift } from '../../../domain/shift/shiftRecord';
import type { OfflineCache } from '../../offline/cache';
import type { CloseShiftBody, OpenShiftBody } from '../api/sellingApi';

// A shift opened or closed while the backend is away, written into the copy (the rule is
// domain/shift/offlineShift.ts). The copy holds one shift, the register's current one.

export function recordOpenedShift(cache: Pick<OfflineCache, 'shift'>, body: OpenShiftBody, openedAt: string): Shift {
  const shift = shiftOpenedOffline(body, openedAt);
  cache.shift = shift;
  return shift;
}

// The copy's own record of a known shift keeps whatever else it held.
export function recordClosedShift(
  cache: Pick<OfflineCache, 'shift'>,
  shiftId: string,
  body: CloseShiftBody,
  closedAt: string,
  context: { registerId: string; storeId: string },
): Shift {
  const known = cache.shift?.id === shiftId ? cache.shift : null;
  const shift: Shift = known ? { ...known, ...shiftClose(body, closedAt) } : unknownShiftClosed(shiftId, context, body, closedAt);
  cache.shift = shift;
  return shift;
}
