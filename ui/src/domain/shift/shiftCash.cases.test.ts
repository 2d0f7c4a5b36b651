import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { CashByCurrency } from './shiftRecord';
import { cashDifference, expectedShiftCash, type CashMovement } from './shiftCash';

// Every row of rules/cases/shift_cash.json through the till's drawer rule; the backend's suite
// runs the same rows through its own.

interface ShiftCashRow {
  case: string;
  movements: CashMovement[];
  counted: CashByCurrency;
  expected: CashByCurrency;
  difference: CashByCurrency;
}

const TABLE = fileURLToPath(new URL('../../../../rules/cases/shift_cash.json', import.meta.url));
const rows = (JSON.parse(readFileSync(TABLE, 'utf8')) as { rows: ShiftCashRow[] }).rows;

describe('the drawer at shift close, by the shared table', () => {
  it.each(rows.map((row) => [row.case, row] as const))('%s', (_, row) => {
    const expected = expectedShiftCash(row.movements);
    expect(expected).toEqual(row.expected);
    expect(cashDifference(expected, row.counted)).toEqual(row.difference);
  });
});
