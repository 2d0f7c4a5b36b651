import { emptyTotals, type CashByCurrency, type Shift } from './shiftRecord';

// A shift opened or closed while the backend is away: what the till holds until the queue sends
// the change and the backend's own shift replaces it.

export interface ShiftOpening {
  // The shift's id until the server gives its own: sales rung up in the shift carry it and the
  // flush swaps it for the server's id.
  clientShiftId: string;
  userId: string;
  storeId: string;
  registerId: string;
  openingCash: number;
  openingCashByCurrency: CashByCurrency;
}

export interface ShiftClosing {
  closingCash: number;
  closingCashByCurrency: CashByCurrency;
}

export type ShiftClose = Pick<Shift, 'status' | 'closedAt' | 'closingCash' | 'closingCashByCurrency' | 'offlinePending'>;

export function shiftOpenedOffline(opening: ShiftOpening, openedAt: string): Shift {
  return {
    id: opening.clientShiftId,
    number: '',
    status: 'open',
    openedAt,
    closedAt: null,
    activeSeconds: 0,
    userId: opening.userId || null,
    storeId: opening.storeId,
    registerId: opening.registerId,
    openingCash: opening.openingCash,
    closingCash: null,
    openingCashByCurrency: { ...opening.openingCashByCurrency },
    closingCashByCurrency: null,
    totals: emptyTotals(),
    offlinePending: true,
  };
}

// What closing changes on a shift the till knows; everything else stays as it was.
export function shiftClose(closing: ShiftClosing, closedAt: string): ShiftClose {
  return {
    status: 'closed',
    closedAt,
    closingCash: closing.closingCash,
    closingCashByCurrency: { ...closing.closingCashByCurrency },
    offlinePending: true,
  };
}

// A shift the till no longer holds (a reload from the backend took another one in) closed: made
// from what is known, so the screen shows the close it asked for.
export function unknownShiftClosed(
  shiftId: string,
  place: { registerId: string; storeId: string },
  closing: ShiftClosing,
  closedAt: string,
): Shift {
  return {
    id: shiftId,
    number: '',
    openedAt: closedAt,
    activeSeconds: 0,
    userId: null,
    storeId: place.storeId,
    registerId: place.registerId,
    openingCash: 0,
    openingCashByCurrency: {},
    totals: emptyTotals(),
    ...shiftClose(closing, closedAt),
  };
}
