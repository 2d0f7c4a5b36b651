import { BASE_CURRENCY } from '../money/currency';
import type { Sale, SalePayment, SaleReturn } from '../checkout/saleRecord';
import { paymentInOwnCurrency } from './currencyFigures';
import type { FinanceOperationRecord } from './financeOperation';
import { isWithin, shiftSpan, type Period } from './period';
import { returnsInScope, salesInScope } from './reportMetrics';
import { expectedShiftCash, type CashMovement } from './shiftCash';
import { paymentBase, paymentBucket } from './shiftFigures';
import type { CashByCurrency, Shift } from './shiftRecord';

// The drawer's movements of a shift or a report period, from what the till knows: the opening
// count, the sales' and returns' payments and the cash operations of the drawer.

// 'own': every amount in its own currency (the drawer per currency); 'base': all in sum at the
// recorded rates (the reports, which speak sum).
export type Valuation = 'own' | 'base';

function paymentMovement(kind: 'sale' | 'refund', payment: SalePayment, valuation: Valuation): CashMovement {
  // A bonus payment's method is "card" but its money is no terminal's: it keeps its code.
  const method = paymentBucket(payment) ?? payment.methodCode.trim().toLowerCase();
  return valuation === 'own'
    ? { kind, method, currency: payment.currency, amount: paymentInOwnCurrency(payment) }
    : { kind, method, currency: BASE_CURRENCY, amount: paymentBase(payment) };
}

export function saleMovements(sales: readonly Sale[], returns: readonly SaleReturn[], valuation: Valuation): CashMovement[] {
  const movements = sales.flatMap((sale) => sale.payments.map((payment) => paymentMovement('sale', payment, valuation)));
  for (const saleReturn of returns) {
    // A return recorded without payments gave cash.
    if (saleReturn.payments.length === 0) {
      movements.push({ kind: 'refund', method: 'cash', currency: BASE_CURRENCY, amount: saleReturn.total });
    }
    movements.push(...saleReturn.payments.map((payment) => paymentMovement('refund', payment, valuation)));
  }
  return movements;
}

export function operationMovements(operations: readonly FinanceOperationRecord[], period: Period, valuation: Valuation): CashMovement[] {
  return operations
    .filter((operation) => isWithin(period, operation.operationAt))
    .map((operation) => ({
      kind: operation.type === 'income' ? 'cash_in' : 'cash_out',
      currency: valuation === 'own' ? operation.currency : BASE_CURRENCY,
      amount: valuation === 'own' ? operation.amount : operation.amountBase,
    }));
}

// The opening count per currency, the base currency's from openingCash when the map lacks it.
export function openingCash(shift: Pick<Shift, 'openingCash' | 'openingCashByCurrency'>): CashByCurrency {
  return { [BASE_CURRENCY]: shift.openingCash, ...shift.openingCashByCurrency };
}

export function openingMovements(shift: Shift): CashMovement[] {
  return Object.entries(openingCash(shift)).map(([currency, amount]) => ({ kind: 'opening', currency: currency as CashMovement['currency'], amount: amount ?? 0 }));
}

export interface DrawerSources {
  // Null while the sales list is not there: the shift's own cash total stands in.
  sales: readonly Sale[] | null;
  registerId: string;
  // The drawer's operations (see drawerOperations).
  operations: readonly FinanceOperationRecord[];
  now: Date;
}

export function shiftMovements(shift: Shift, sources: DrawerSources): CashMovement[] {
  const span = shiftSpan(shift, sources.now);
  const scope = { period: span, registerId: sources.registerId };
  const taken: CashMovement[] =
    sources.sales === null
      ? [{ kind: shift.totals.cash < 0 ? 'refund' : 'sale', method: 'cash', currency: BASE_CURRENCY, amount: Math.abs(shift.totals.cash) }]
      : saleMovements(salesInScope(sources.sales, scope), returnsInScope(sources.sales, scope), 'own');
  return [...openingMovements(shift), ...taken, ...operationMovements(sources.operations, span, 'own')];
}

// "Ожидается" per currency while the shift is open; a closed shift shows its closing count.
export function shiftExpectedCash(shift: Shift, sources: DrawerSources): CashByCurrency {
  if (shift.status === 'closed') {
    return shift.closingCashByCurrency && Object.keys(shift.closingCashByCurrency).length > 0
      ? shift.closingCashByCurrency
      : { [BASE_CURRENCY]: shift.closingCash ?? 0 };
  }
  return expectedShiftCash(shiftMovements(shift, sources));
}
