import type { Sale, SaleReturn } from '../checkout/saleRecord';
import { roundQuantity, toMoney, type Money } from '../money/money';
import { isWithin, type Period } from './period';
import { averageCheck, goodsTotal, marginPercent, returnRegister } from './shiftFigures';

// The figures every shift report opens with, and the margin report.

export interface ReportScope {
  period: Period;
  // One register, or null for all of them.
  registerId: string | null;
}

export function salesInScope(sales: readonly Sale[], scope: ReportScope): Sale[] {
  return sales.filter((sale) => (scope.registerId === null || sale.registerId === scope.registerId) && isWithin(scope.period, sale.createdAt));
}

export function returnsInScope(sales: readonly Sale[], scope: ReportScope): SaleReturn[] {
  return sales.flatMap((sale) =>
    sale.returns.filter(
      (saleReturn) => (scope.registerId === null || returnRegister(sale, saleReturn) === scope.registerId) && isWithin(scope.period, saleReturn.createdAt),
    ),
  );
}

export interface ReportMetrics {
  netRevenue: Money;
  refunds: Money;
  checks: number;
  averageCheck: Money;
  positions: number;
  bouquets: number;
  discounts: Money;
}

export function reportMetrics(sales: readonly Sale[], scope: ReportScope): ReportMetrics {
  const chosen = salesInScope(sales, scope);
  const refunds = toMoney(returnsInScope(sales, scope).reduce((sum, saleReturn) => sum + saleReturn.total, 0));
  const gross = chosen.reduce((sum, sale) => sum + goodsTotal(sale), 0);
  const net = toMoney(gross - refunds);
  const lines = chosen.flatMap((sale) => sale.items);
  return {
    netRevenue: net,
    refunds,
    checks: chosen.length,
    averageCheck: averageCheck(net, chosen.length),
    positions: roundQuantity(lines.reduce((sum, item) => sum + item.qty, 0)),
    bouquets: roundQuantity(lines.filter((item) => item.type === 'bouquet').reduce((sum, item) => sum + item.qty, 0)),
    discounts: toMoney(chosen.reduce((sum, sale) => sum + sale.discount + sale.items.reduce((lineSum, item) => lineSum + item.discount, 0), 0)),
  };
}

export interface MarginRow {
  category: string;
  revenue: Money;
  cost: Money;
  margin: Money;
  marginPercent: number;
}

export const NO_CATEGORY = 'Без категории';

// Revenue against product cost per category, highest revenue first.
export function categoryMargins(sales: readonly Sale[], scope: ReportScope, unitCost: (productId: string) => number | undefined): MarginRow[] {
  const rows = new Map<string, { revenue: number; cost: number }>();
  for (const item of salesInScope(sales, scope).flatMap((sale) => sale.items)) {
    const category = item.category.trim() || NO_CATEGORY;
    const row = rows.get(category) ?? { revenue: 0, cost: 0 };
    row.revenue += item.total;
    row.cost += (item.productId !== null ? (unitCost(item.productId) ?? 0) : 0) * item.qty;
    rows.set(category, row);
  }
  return [...rows.entries()]
    .map(([category, { revenue, cost }]) => ({
      category,
      revenue: toMoney(revenue),
      cost: toMoney(cost),
      margin: toMoney(revenue - cost),
      marginPercent: marginPercent(revenue, cost),
    }))
    .sort((a, b) => b.revenue - a.revenue || a.category.localeCompare(b.category));
}
