import { BASE_CURRENCY, roundInCurrency, type CurrencyCode } from '../money/currency';
import type { CashByCurrency } from './shiftRecord';

// What the drawer should hold at the end of a shift, per currency:
//   opening + cash sales − cash refunds + cash in − cash out,
// and how the count differs from it (a surplus is positive, a shortage negative). The backend
// keeps the same rule (backend/src/rules/shift_cash.*); rules/cases/shift_cash.json holds the
// cases both sides run.

export type CashMovementKind = 'opening' | 'sale' | 'refund' | 'cash_in' | 'cash_out';

export interface CashMovement {
  kind: CashMovementKind;
  // How a sale or a refund was paid ('cash', 'card', 'bonus', …); only cash moves the drawer.
  // Openings and cash operations are drawer money by themselves.
  method?: string;
  currency: CurrencyCode;
  // In the movement's own currency, never negative.
  amount: number;
}

const SIGN: Readonly<Record<CashMovementKind, 1 | -1>> = { opening: 1, sale: 1, refund: -1, cash_in: 1, cash_out: -1 };

// Rounded to the currency's decimals, and never -0: an even count shows as 0.
function rounded(amount: number, currency: CurrencyCode): number {
  return roundInCurrency(amount, currency) || 0;
}

function movesDrawer(movement: CashMovement): boolean {
  return movement.kind === 'sale' || movement.kind === 'refund' ? movement.method === 'cash' : true;
}

// Expected drawer cash per currency. Every currency a movement names has an entry, the base
// currency always.
export function expectedShiftCash(movements: readonly CashMovement[]): CashByCurrency {
  const expected: CashByCurrency = { [BASE_CURRENCY]: 0 };
  for (const movement of movements) {
    const current = expected[movement.currency] ?? 0;
    expected[movement.currency] = movesDrawer(movement) ? current + SIGN[movement.kind] * movement.amount : current;
  }
  for (const [currency, amount] of Object.entries(expected) as Array<[CurrencyCode, number]>) {
    expected[currency] = rounded(amount, currency);
  }
  return expected;
}

// The count less the expectation per currency, over the currencies of both; a currency not
// counted counts as zero.
export function cashDifference(expected: Readonly<CashByCurrency>, counted: Readonly<CashByCurrency>): CashByCurrency {
  const difference: CashByCurrency = {};
  const currencies = new Set([...Object.keys(expected), ...Object.keys(counted)] as CurrencyCode[]);
  for (const currency of currencies) {
    difference[currency] = rounded((counted[currency] ?? 0) - (expected[currency] ?? 0), currency);
  }
  return difference;
}

export type DifferenceKind = 'surplus' | 'shortage' | 'even';

export function differenceKind(amount: number): DifferenceKind {
  return amount > 0 ? 'surplus' : amount < 0 ? 'shortage' : 'even';
}
