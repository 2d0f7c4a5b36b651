import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { readCache, storedCache, type Row } from '../../offline/cache';
import { recordPendingSale } from './pendingSale';

// Every row of rules/cases/sale_effects.json through the offline copy: a sale recorded while the
// backend is away must change the copy as the backend will change its store on arrival. The
// backend's suite runs the same rows. The rows are the backend's records: the copy reads them as
// it reads a stored copy, and what it would write back is compared in the backend's terms.

type Json = Row;

interface CaseCustomer {
  id: string;
  bonuses: number;
  cardBonus: number;
  loyaltyCardId: string | null;
  debt: number;
  purchases: number;
  spent: number;
}

interface SaleEffectsRow {
  case: string;
  sale: {
    lines: { type: 'product' | 'service' | 'bouquet'; productId: string; qty: number }[];
    payments: { method: string; methodCode: string; amountBase: number }[];
    total: number;
    deliveryAmount: number;
    bonusAccrual: number;
    customerId: string | null;
    shiftId: string;
  };
  before: { products: Json[]; customer: CaseCustomer | null; shift: { id: string; totals: Record<string, number> } };
  after?: {
    products: { id: string; stock: number; status: string }[];
    customer: Omit<CaseCustomer, 'id' | 'loyaltyCardId'> | null;
    shift: Record<string, number>;
    goodsTotal: number;
    bonusAccrued: number;
  };
  refusal?: { code: string; message: string };
}

const TABLE = fileURLToPath(new URL('../../../../../rules/cases/sale_effects.json', import.meta.url));
const rows = (JSON.parse(readFileSync(TABLE, 'utf8')) as { rows: SaleEffectsRow[] }).rows;

function requestOf(row: SaleEffectsRow): SaleRequest {
  const { sale } = row;
  return {
    clientSaleId: 'case',
    items: sale.lines.map((line, index) => ({ id: `l${index}`, name: '', category: '', price: 0, basePrice: 0, discount: 0, ...line })),
    ...(sale.customerId !== null ? { customerId: sale.customerId } : {}),
    total: sale.total,
    deliveryAmount: sale.deliveryAmount,
    discount: 0,
    currency: 'UZS',
    bonusAccrual: sale.bonusAccrual,
    paymentMethod: 'mixed',
    // The table's methods include ones the till's own type does not name: they must land nowhere.
    payments: sale.payments.map((payment) => ({
      ...payment,
      method: payment.method as SaleRequest['payments'][number]['method'],
      methodLabel: payment.methodCode,
      paymentMethodId: null,
      amount: payment.amountBase,
      currency: 'UZS',
      exchangeRate: 1,
    })),
    cashierId: '1',
    employeeAssignments: { seller: [] },
    quickWorkflow: false,
    storeId: '1',
    registerId: '1',
    shiftId: sale.shiftId,
    sourceClientId: 'till',
  };
}

function storedCopyOf(row: SaleEffectsRow): Json {
  const { customer, products, shift } = row.before;
  return {
    products: products.map((product) => ({ ...product })),
    customers: customer
      ? [
          {
            id: customer.id,
            bonuses: customer.bonuses,
            loyaltyBonusBalance: customer.cardBonus,
            loyaltyCardId: customer.loyaltyCardId,
            debtBalance: customer.debt,
            purchasesCount: customer.purchases,
            totalSpent: customer.spent,
          },
        ]
      : [],
    shift: { id: shift.id, status: 'open', totals: { ...shift.totals } },
    sales: [],
  };
}

describe('a sale recorded offline, by the shared table', () => {
  it.each(rows.map((row) => [row.case, row] as const))('%s', (_, row) => {
    const copy = readCache(storedCopyOf(row));
    const record = () => recordPendingSale(copy, requestOf(row), 'local-1', '2026-01-01T10:00:00.000Z');
    if (row.refusal) {
      const before = structuredClone(copy);
      expect(record).toThrow(row.refusal.message);
      expect(copy).toEqual(before);
      return;
    }
    const after = row.after!;
    const sale = record();
    const written = storedCache(copy);
    const products = written.products as Json[];
    for (const expected of after.products) {
      const product = products.find((entry) => entry.id === expected.id);
      expect({ id: product?.id, stock: product?.stock, status: product?.status }).toEqual(expected);
    }
    const customer = (written.customers as Json[])[0];
    expect(
      customer && {
        bonuses: customer.bonuses,
        cardBonus: customer.loyaltyBonusBalance,
        debt: customer.debtBalance,
        purchases: customer.purchasesCount,
        spent: customer.totalSpent,
      },
    ).toEqual(after.customer ?? undefined);
    const totals = (written.shift as { totals: Record<string, number> }).totals;
    for (const [bucket, expected] of Object.entries(after.shift)) {
      expect(totals[bucket] ?? 0, `shift ${bucket}`).toBe(expected);
    }
    expect({ goodsTotal: sale.goodsTotal, bonusAccrued: sale.bonusAccrued }).toEqual({ goodsTotal: after.goodsTotal, bonusAccrued: after.bonusAccrued });
  });
});
