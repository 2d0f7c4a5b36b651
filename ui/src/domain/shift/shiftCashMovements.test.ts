import { describe, expect, it } from 'vitest';
import { mapSale, type Sale } from '../checkout/saleRecord';
import { drawerOperations, mapFinanceOperation } from './financeOperation';
import { shiftExpectedCash } from './shiftCashMovements';
import { mapShift } from './shiftRecord';

const register = '3';
const at = (time: string) => new Date(`2024-05-03T${time}`).toISOString();
const payment = (method: string, amountBase: number, extra: Record<string, unknown> = {}) => ({ method, amount: amountBase, amountBase, currency: 'UZS', ...extra });
const sale = (fields: Record<string, unknown>): Sale => mapSale({ id: 1, registerId: register, total: 0, createdAt: at('10:00'), ...fields });
const operation = (fields: Record<string, unknown>) =>
  mapFinanceOperation({ id: 1, branchId: '1', currency: 'UZS', operationAt: at('16:00'), ...fields });

// The morning shift took 300 000 in cash; the evening shift opened at 15:00 with 150 000.
const sales = [
  sale({ createdAt: at('11:00'), total: 300000, payments: [payment('cash', 300000)] }),
  sale({ createdAt: at('16:00'), total: 45000, payments: [payment('cash', 45000)] }),
  sale({ createdAt: at('16:30'), total: 20000, payments: [payment('card', 20000)] }),
  sale({ createdAt: at('16:40'), total: 30000, payments: [payment('card', 30000, { methodCode: 'bonus' })] }),
  sale({ createdAt: at('17:00'), total: 99000, registerId: '4', payments: [payment('cash', 99000)] }),
];
const evening = mapShift({ id: 2, status: 'open', openedAt: at('15:00'), openingCash: 150000, registerId: register, totals: { cash: 45000 } });
const sources = { sales, registerId: register, operations: [], now: new Date(at('18:00')) };

describe('expected cash of a shift', () => {
  it('counts only the cash of this shift on this register, without card or bonus', () => {
    expect(shiftExpectedCash(evening, sources)).toEqual({ UZS: 195000 });
  });

  it('adds the drawer’s cash put in and taken out during the shift, not before it', () => {
    const operations = [
      operation({ type: 'income', toBalanceId: 5, amount: 100000 }),
      operation({ type: 'expense', fromBalanceId: 5, amount: 30000 }),
      operation({ type: 'expense', fromBalanceId: 5, amount: 70000, operationAt: at('12:00') }),
      operation({ type: 'income', toBalanceId: 5, currency: 'USD', amount: 12.5, amountBase: 157500 }),
    ];
    expect(shiftExpectedCash(evening, { ...sources, operations })).toEqual({ UZS: 265000, USD: 12.5 });
  });

  it('keeps each currency’s opening count, the base one from openingCash when the map lacks it', () => {
    const shift = mapShift({ status: 'open', openedAt: at('08:00'), openingCash: 100000, openingCashByCurrency: { USD: 20 } });
    const dollars = sale({ createdAt: at('09:00'), payments: [payment('cash', 63000, { currency: 'USD', amount: 5, exchangeRate: 12600 })] });
    expect(shiftExpectedCash(shift, { ...sources, sales: [dollars] })).toEqual({ UZS: 100000, USD: 25 });
  });

  it('falls back to the shift’s own cash total without the sales list, and shows the count of a closed shift', () => {
    expect(shiftExpectedCash(evening, { ...sources, sales: null })).toEqual({ UZS: 195000 });
    expect(shiftExpectedCash(mapShift({ status: 'closed', closingCash: 190000 }), sources)).toEqual({ UZS: 190000 });
    expect(shiftExpectedCash(mapShift({ status: 'closed', closingCash: 0, closingCashByCurrency: { UZS: 0, USD: 4 } }), sources)).toEqual({ UZS: 0, USD: 4 });
    expect(shiftExpectedCash(mapShift({ status: 'closed' }), sources)).toEqual({ UZS: 0 });
  });
});

describe('the drawer’s operations', () => {
  const list = [
    operation({ id: 1, type: 'income', toBalanceId: 5 }),
    operation({ id: 2, type: 'expense', fromBalanceId: 5 }),
    operation({ id: 3, type: 'income', toBalanceId: 6 }),
    operation({ id: 4, type: 'expense', fromBalanceId: 6, toBalanceId: 5 }),
    operation({ id: 5, type: 'income', toBalanceId: 5, branchId: '2' }),
    operation({ id: 6, type: 'expense', fromBalanceId: null, branchId: null }),
  ];
  const ids = (drawer: { id: number } | null) => drawerOperations(list, drawer, '1').map((entry) => entry.id);

  it('are the branch’s operations into or out of the drawer balance', () => {
    expect(ids({ id: 5 })).toEqual(['1', '2']);
  });

  it('are all of the branch’s when the shop keeps no balances', () => {
    expect(ids(null)).toEqual(['1', '2', '3', '4', '6']);
  });

  it('read the pending operation the offline copy lists', () => {
    expect(
      mapFinanceOperation({ id: 'local-op-1', type: 'income', toBalanceId: 5, branchId: '1', amount: 20, currency: 'USD', amountBase: 252000, operationAt: at('16:00'), offlinePending: true }),
    ).toEqual({ id: 'local-op-1', type: 'income', fromBalanceId: null, toBalanceId: 5, branchId: '1', amount: 20, currency: 'USD', amountBase: 252000, operationAt: at('16:00') });
  });
});
