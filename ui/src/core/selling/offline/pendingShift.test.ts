import { describe, expect, it } from 'vitest';
import { mapShift } from '../../../domain/shift/shiftRecord';
import type { Row } from '../../offline/cache';
import type { CloseShiftBody, OpenShiftBody } from '../api/sellingApi';
import { recordClosedShift, recordOpenedShift } from './pendingShift';

const openBody: OpenShiftBody = {
  userId: '3',
  storeId: '2',
  registerId: 'reg-1',
  sourceClientId: 'till-1',
  openingCash: 150_000,
  openingCashByCurrency: { UZS: 150_000 },
  clientShiftId: 'local-shift-1',
};
const closeBody: CloseShiftBody = { closingCash: 180_000, closingCashByCurrency: { UZS: 180_000 }, sourceClientId: 'till-1' };
const place = { registerId: 'reg-1', storeId: '2' };
const AT = '2026-12-15T18:00:00.000Z';

// A shift as the backend sent it into the copy: a numeric id and fields the till does not read.
const backendShift = (): Row => ({
  id: 41,
  number: '17',
  status: 'open',
  openedAt: '2026-12-15T08:00:00.000Z',
  closedAt: null,
  activeSeconds: 3_600,
  userId: '3',
  storeId: '2',
  registerId: 'reg-1',
  openingCash: 150_000,
  closingCash: null,
  openingCashByCurrency: { UZS: 150_000 },
  closingCashByCurrency: null,
  totals: { cash: 30_000, total: 30_000, checks: 2 },
  cashierName: 'Анна',
});

// What the rule decides is in domain/shift/offlineShift; these show what the copy keeps.
describe('a shift in the offline copy', () => {
  it('opened offline replaces the copy\'s shift and reads back as the same shift', () => {
    const cache = { shift: mapShift(backendShift()) };
    const shift = recordOpenedShift(cache, openBody, AT);
    expect(cache.shift).toBe(shift);
    expect(mapShift(JSON.parse(JSON.stringify(cache.shift)))).toEqual(shift);
    expect(shift).toMatchObject({ id: 'local-shift-1', status: 'open', offlinePending: true });
  });

  it('closed offline keeps everything the copy knew of it besides the close', () => {
    const cache = { shift: mapShift(backendShift()) };
    const shift = recordClosedShift(cache, '41', closeBody, AT, place);
    expect(cache.shift).toBe(shift);
    expect(shift).toEqual({ ...mapShift(backendShift()), status: 'closed', closedAt: AT, closingCash: 180_000, closingCashByCurrency: { UZS: 180_000 }, offlinePending: true });
  });

  it.each([
    ['another shift', mapShift({ ...backendShift(), id: 40 })],
    ['no shift', null],
  ])('closed offline when the copy holds %s is made from what is known', (_name, known) => {
    const cache = { shift: known };
    const shift = recordClosedShift(cache, '41', closeBody, AT, place);
    expect(cache.shift).toBe(shift);
    expect(shift).toMatchObject({ id: '41', status: 'closed', openedAt: AT, closingCash: 180_000, storeId: '2', registerId: 'reg-1', openingCash: 0, offlinePending: true });
  });
});
