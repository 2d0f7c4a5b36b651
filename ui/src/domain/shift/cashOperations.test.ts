import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG, mapCurrencyConfig } from '../money/currency';
import { cashCount } from './cashCount';
import {
  baseEquivalentText,
  checkOperation,
  defaultBalance,
  defaultCategory,
  initialOperationRate,
  operationAmounts,
  type FinanceBalance,
  type FinanceCategory,
} from './cashOperations';
import { mapShift } from './shiftRecord';

const config = mapCurrencyConfig({ multiCurrencyEnabled: true, usdToUzsRate: 12650 });

describe('cash operations', () => {
  it('start a foreign amount at the configured rate, not at 1', () => {
    expect(initialOperationRate('USD', config)).toBe(12650);
    const amounts = operationAmounts(100, 'USD', initialOperationRate('USD', config), config);
    expect(amounts).toEqual({ amount: 100, currency: 'USD', exchangeRate: 12650, amountBase: 1265000 });
    expect(baseEquivalentText(amounts)).toBe('≈ 1 265 000 сум по курсу 12 650');
  });

  it('take the configured rate when the typed one is unusable, and rate 1 for sum', () => {
    expect(operationAmounts(10.555, 'USD', 0, config)).toMatchObject({ amount: 10.56, exchangeRate: 12650, amountBase: 133584 });
    expect(operationAmounts(50000, 'UZS', 12650, config)).toMatchObject({ exchangeRate: 1, amountBase: 50000 });
    expect(baseEquivalentText(operationAmounts(50000, 'UZS', null, config))).toBeNull();
  });

  const categories: FinanceCategory[] = [
    { id: 1, type: 'income', name: 'Продажи', active: true },
    { id: 2, type: 'income', name: 'Внесение наличных', active: true },
    { id: 3, type: 'expense', name: 'Аренда', active: true },
    { id: 4, type: 'expense', name: 'Инкассация / изъятие', active: false },
    { id: 5, type: 'expense', name: 'Возврат клиенту', active: true },
  ];

  it.each<[Parameters<typeof defaultCategory>[0], number | null]>([
    ['cash_in', 2],
    ['cash_out', 3],
    ['cash_refund', 5],
  ])('default category of %s', (kind, expected) => {
    expect(defaultCategory(kind, categories)?.id ?? null).toBe(expected);
  });

  it('finds the drawer’s balance in this branch first', () => {
    const balances: FinanceBalance[] = [
      { id: 1, branchId: '9', name: 'Касса наличные', active: true },
      { id: 2, branchId: '2', name: 'Расчётный счёт', active: true },
      { id: 3, branchId: null, name: 'Наличные', active: true },
      { id: 4, branchId: '2', name: 'Касса', active: false },
    ];
    expect(defaultBalance(balances, '2')?.id).toBe(3);
    expect(defaultBalance(balances.slice(0, 2), '2')?.id).toBe(2);
    expect(defaultBalance([balances[0]!], '2')?.id).toBe(1);
    expect(defaultBalance([], '2')).toBeNull();
  });

  it.each<[string, number, boolean, boolean, Date, string | null]>([
    ['no amount', 0, true, true, new Date(), 'Укажите сумму операции'],
    ['no balance chosen while there are some', 500, false, true, new Date(), 'Выберите баланс кассы'],
    ['a date that is not one', 500, true, true, new Date('вчера'), 'Проверьте дату операции'],
    ['no balances at all is fine: one is created', 500, false, false, new Date(), null],
  ])('checks: %s', (_name, amount, chosen, exist, when, warning) => {
    const result = checkOperation(operationAmounts(amount, 'UZS', 1, DEFAULT_CURRENCY_CONFIG), chosen, exist, when);
    expect(result.ok ? null : result.warning).toBe(warning);
  });
});

describe('drawer counts and shift records', () => {
  it('keeps only positive amounts and sums them in base', () => {
    expect(cashCount({ UZS: 1450000, USD: 20.555, RUB: 0 }, config)).toEqual({
      amountsByCurrency: { UZS: 1450000, USD: 20.56 },
      amountBase: 1710084,
      baseCurrencyAmount: 1450000,
    });
    expect(cashCount({ USD: 10 }, config).baseCurrencyAmount).toBe(0);
  });

  it('has no closing map before the shift closes', () => {
    const open = mapShift({ id: 7, status: 'open', openingCash: '100000', openingCashByCurrency: { usd: 20 }, totals: { cash: 5000 } });
    expect(open).toMatchObject({ id: '7', openingCash: 100000, openingCashByCurrency: { USD: 20 }, closingCash: null, closingCashByCurrency: null });
    expect(open.totals).toMatchObject({ cash: 5000, card: 0, checks: 0 });
    expect(mapShift({ status: 'closed', closingCash: 0 }).closingCashByCurrency).toEqual({});
  });
});
