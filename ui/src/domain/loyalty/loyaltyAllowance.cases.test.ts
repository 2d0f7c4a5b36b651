import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { CartLine } from '../cart/cartLine';
import { mapCustomer } from '../customer/customer';
import { mapLoyaltyRule, withCategoryNames } from './loyaltyRule';
import { loyaltyAllowance } from './loyaltyAllowance';

// Every row of rules/cases/loyalty_allowance.json through the till's own loyalty: what it gives
// by itself must be what the backend lets through without an administrator. The backend's suite
// runs the same rows.

interface AllowanceRow {
  case: string;
  branchId: string;
  categories: { id: string; name: string }[];
  customer: { discount: number; loyaltyDiscountPercent: number } | null;
  rules: unknown[];
  lines: Omit<CartLine, 'id' | 'name' | 'basePrice'>[];
  allowance: { receiptDiscount: number; lineDiscount: number[] };
}

const TABLE = fileURLToPath(new URL('../../../../rules/cases/loyalty_allowance.json', import.meta.url));
const rows = (JSON.parse(readFileSync(TABLE, 'utf8')) as { rows: AllowanceRow[] }).rows;

describe('what loyalty gives by itself, by the shared table', () => {
  it.each(rows.map((row) => [row.case, row] as const))('%s', (_, row) => {
    const lines: CartLine[] = row.lines.map((line, index) => ({ id: `l${index}`, name: '', basePrice: line.price, ...line }));
    const allowance = loyaltyAllowance(lines, {
      rules: withCategoryNames(row.rules.map(mapLoyaltyRule), row.categories),
      customer: row.customer && mapCustomer({ id: '1', ...row.customer }),
      branchId: row.branchId,
      // Rules without dates or hours: any moment will do.
      now: new Date('2026-03-04T10:00:00Z'),
    });
    expect(allowance).toEqual(row.allowance);
  });
});
