import { BASE_CURRENCY } from '../money/currency';
import type { FinanceCategory, FinanceType } from '../shift/cashOperations';

// What a cash operation recorded while the backend is away does to the branch's finance
// workspace: the money leaves the source balance or reaches the target one the way the backend
// will move it on arrival. The backend checks everything again when the operation arrives.

export const AMOUNT_REQUIRED = 'Укажите сумму операции';
export const SOURCE_BALANCE_REQUIRED = 'Выберите баланс списания';
export const TARGET_BALANCE_REQUIRED = 'Выберите баланс зачисления';

// What the till shows without a workspace from the backend.
export const DEFAULT_FINANCE_CATEGORIES: readonly (FinanceCategory & { color: string })[] = [
  { id: 1, type: 'income', name: 'Продажи', color: '#16a34a', active: true },
  { id: 2, type: 'income', name: 'Внесение наличных', color: '#0ea5e9', active: true },
  { id: 3, type: 'expense', name: 'Изъятие наличных', color: '#f97316', active: true },
  { id: 4, type: 'expense', name: 'Возврат клиенту', color: '#ef4444', active: true },
];

export interface CashOperationFacts {
  type: FinanceType;
  categoryId: number | null;
  fromBalanceId: number | null;
  toBalanceId: number | null;
  // In `currency`.
  amount: number;
  currency: string;
  amountBase: number;
}

// A workspace entry as far as the rule needs it; `id` is null for an entry without one, which
// nothing can name.
export interface NamedEntry {
  id: string | null;
  name: string | null;
}

export interface BalanceFigures extends NamedEntry {
  // Empty when the balance names none: then it is kept in the base currency.
  currency: string;
  balance: number;
}

// A balance's new figure, by its position in the list the rule was given.
export interface BalanceMove {
  index: number;
  balance: number;
}

export interface CashOperationEffects {
  moves: BalanceMove[];
  categoryName: string | null;
  fromBalanceName: string | null;
  toBalanceName: string | null;
}

// Amounts carry at most two decimals; this keeps a sum of them from drifting.
const cents = (value: number) => Math.round(value * 100) / 100;

const named = (id: number | null) => (entry: NamedEntry) => id !== null && entry.id === String(id);

// What the operation moves on a balance, in the balance's currency, as the backend reckons it.
function amountOn(balance: BalanceFigures, operation: CashOperationFacts): number {
  const currency = balance.currency !== '' ? balance.currency : BASE_CURRENCY;
  if (currency === operation.currency) return operation.amount;
  if (currency === BASE_CURRENCY) return operation.amountBase;
  throw new Error(`Баланс «${balance.name ?? ''}» ведётся в ${currency}, а операция — в ${operation.currency}.`);
}

// Throws when the backend would refuse the operation.
export function cashOperationEffects(
  operation: CashOperationFacts,
  workspace: { categories: readonly NamedEntry[]; balances: readonly BalanceFigures[] },
): CashOperationEffects {
  if (!(operation.amount > 0)) throw new Error(AMOUNT_REQUIRED);
  if (operation.type === 'expense' && operation.fromBalanceId === null) throw new Error(SOURCE_BALANCE_REQUIRED);
  if (operation.type === 'income' && operation.toBalanceId === null) throw new Error(TARGET_BALANCE_REQUIRED);
  const { balances } = workspace;
  const fromIndex = operation.type === 'expense' ? balances.findIndex(named(operation.fromBalanceId)) : -1;
  const toIndex = operation.type === 'income' ? balances.findIndex(named(operation.toBalanceId)) : -1;
  const from = balances[fromIndex];
  const to = balances[toIndex];
  const moves: BalanceMove[] = [];
  if (from) moves.push({ index: fromIndex, balance: cents(from.balance - amountOn(from, operation)) });
  if (to) moves.push({ index: toIndex, balance: cents(to.balance + amountOn(to, operation)) });
  return {
    moves,
    categoryName: workspace.categories.find(named(operation.categoryId))?.name ?? null,
    fromBalanceName: from?.name ?? null,
    toBalanceName: to?.name ?? null,
  };
}
