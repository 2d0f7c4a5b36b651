import { describe, expect, it } from 'vitest';
import { shiftClose, shiftOpenedOffline, unknownShiftClosed, type ShiftOpening } from './offlineShift';
import { emptyTotals } from './shiftRecord';

const opening = (change: Partial<ShiftOpening> = {}): ShiftOpening => ({
  clientShiftId: 'local-shift-1',
  userId: '3',
  storeId: '2',
  registerId: 'reg-1',
  openingCash: 150_000,
  openingCashByCurrency: { UZS: 150_000, USD: 20 },
  ...change,
});
const closing = { closingCash: 180_000, closingCashByCurrency: { UZS: 180_000, USD: 20 } };
const AT = '2026-12-15T18:00:00.000Z';

describe('a shift opened offline', () => {
  it.each([
    ['by an employee', opening(), '3'],
    // The till without a signed-in employee opens a shift nobody owns.
    ['without an employee', opening({ userId: '' }), null],
  ])('%s is open, pending, under its client id, with nothing counted yet', (_name, body, userId) => {
    expect(shiftOpenedOffline(body, AT)).toEqual({
      id: 'local-shift-1',
      number: '',
      status: 'open',
      openedAt: AT,
      closedAt: null,
      activeSeconds: 0,
      userId,
      storeId: '2',
      registerId: 'reg-1',
      openingCash: 150_000,
      closingCash: null,
      openingCashByCurrency: { UZS: 150_000, USD: 20 },
      closingCashByCurrency: null,
      totals: emptyTotals(),
      offlinePending: true,
    });
  });

  it('keeps no reference to the opening count it was given', () => {
    const body = opening();
    shiftOpenedOffline(body, AT).openingCashByCurrency.UZS = 1;
    expect(body.openingCashByCurrency.UZS).toBe(150_000);
  });
});

describe('a shift closed offline', () => {
  it.each([
    ['a known shift', shiftClose(closing, AT), {}],
    ['a shift the till no longer holds', unknownShiftClosed('7', { registerId: 'reg-1', storeId: '2' }, closing, AT), { id: '7', openedAt: AT, openingCash: 0, storeId: '2', registerId: 'reg-1', totals: emptyTotals() }],
  ])('%s is closed with the count and pending', (_name, shift, known) => {
    expect(shift).toMatchObject({ status: 'closed', closedAt: AT, closingCash: 180_000, closingCashByCurrency: { UZS: 180_000, USD: 20 }, offlinePending: true, ...known });
  });
});
