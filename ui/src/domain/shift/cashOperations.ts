import { BASE_CURRENCY, configuredRate, effectiveRate, roundInCurrency, toBase, type CurrencyCode, type CurrencyConfig } from '../money/currency';
import { formatSum, groupDigits, type Money } from '../money/money';

// Cash put into or taken out of the drawer, recorded as finance operations.

export type CashOperationKind = 'cash_in' | 'cash_out' | 'cash_refund';
export type FinanceType = 'income' | 'expense';

export interface CashOperationKindInfo {
  title: string;
  subtitle: string;
  financeType: FinanceType;
  successToast: string;
  // Words a default category's name may contain.
  categoryWords: readonly string[];
}

export const CASH_OPERATION_KINDS: Readonly<Record<CashOperationKind, CashOperationKindInfo>> = {
  cash_in: {
    title: 'Внесение наличных',
    subtitle: 'Добавьте деньги в кассу и выберите категорию дохода.',
    financeType: 'income',
    successToast: 'Внесение наличных сохранено',
    categoryWords: ['внес', 'приход', 'доход', 'продаж'],
  },
  cash_out: {
    title: 'Изъятие наличных',
    subtitle: 'Зафиксируйте расход или изъятие из кассы.',
    financeType: 'expense',
    successToast: 'Изъятие наличных сохранено',
    categoryWords: ['изъят', 'расход', 'снятие'],
  },
  cash_refund: {
    title: 'Возврат наличных',
    subtitle: 'Ручной возврат денег из кассы через финансовую операцию.',
    financeType: 'expense',
    successToast: 'Возврат наличных сохранен',
    categoryWords: ['возврат'],
  },
};

export interface FinanceCategory {
  id: number;
  type: FinanceType;
  name: string;
  active: boolean;
}

export interface FinanceBalance {
  id: number;
  branchId: string | null;
  name: string;
  active: boolean;
}

export function defaultCategory(kind: CashOperationKind, categories: readonly FinanceCategory[]): FinanceCategory | null {
  const info = CASH_OPERATION_KINDS[kind];
  const ofType = categories.filter((category) => category.active && category.type === info.financeType);
  // Words in their order: a cash-in goes to "Внесение наличных" before "Продажи", both income.
  for (const word of info.categoryWords) {
    const named = ofType.find((category) => category.name.toLowerCase().includes(word));
    if (named) {
      return named;
    }
  }
  return ofType[0] ?? null;
}

const CASH_BALANCE_WORDS = ['касс', 'cash', 'нал'];

// The drawer's balance: among active balances of this branch (or of none) the first that looks
// like cash, else the first of them, else the same search over every active balance.
export function defaultBalance(balances: readonly FinanceBalance[], branchId: string | null): FinanceBalance | null {
  const active = balances.filter((balance) => balance.active);
  const pickFrom = (list: readonly FinanceBalance[]) =>
    list.find((balance) => CASH_BALANCE_WORDS.some((word) => balance.name.toLowerCase().includes(word))) ?? list[0] ?? null;
  const local = active.filter((balance) => balance.branchId === null || balance.branchId === branchId);
  return pickFrom(local) ?? pickFrom(active);
}

// The rate a new operation starts with: the configured rate of its currency. Sending a foreign
// amount at rate 1 would book 100 dollars as 100 sum.
export function initialOperationRate(currency: CurrencyCode, config: CurrencyConfig): number {
  return configuredRate(currency, config);
}

export interface OperationAmounts {
  amount: number;
  currency: CurrencyCode;
  exchangeRate: number;
  amountBase: Money;
}

export function operationAmounts(amount: number, currency: CurrencyCode, rate: number | null, config: CurrencyConfig): OperationAmounts {
  const exchangeRate = effectiveRate(currency, config, rate);
  const rounded = roundInCurrency(Math.max(0, amount), currency);
  return { amount: rounded, currency, exchangeRate, amountBase: toBase(rounded, currency, exchangeRate) };
}

// "≈ 126 000 сум по курсу 12 600" beside a foreign amount; nothing for sum.
export function baseEquivalentText(amounts: OperationAmounts): string | null {
  if (amounts.currency === BASE_CURRENCY) {
    return null;
  }
  return `≈ ${formatSum(amounts.amountBase)} по курсу ${groupDigits(String(amounts.exchangeRate))}`;
}

export type OperationCheck = { ok: true } | { ok: false; warning: string };

export function checkOperation(amounts: OperationAmounts, balanceChosen: boolean, balancesExist: boolean, operationAt: Date): OperationCheck {
  if (!(amounts.amount > 0)) {
    return { ok: false, warning: 'Укажите сумму операции' };
  }
  if (!balanceChosen && balancesExist) {
    return { ok: false, warning: 'Выберите баланс кассы' };
  }
  if (Number.isNaN(operationAt.getTime())) {
    return { ok: false, warning: 'Проверьте дату операции' };
  }
  return { ok: true };
}
