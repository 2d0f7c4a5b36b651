import { isObject } from '../../../domain/shared/json';
import type { Json } from '../../offline/record';
import type { FinanceOperationBody } from '../api/sellingApi';

// A cash operation recorded while the backend is away: the branch's workspace in the copy moves
// the money the way the backend will on arrival (out of the source balance, into the target one)
// and lists the operation as pending. The backend checks everything again when it arrives.

export const AMOUNT_REQUIRED = 'Укажите сумму операции';
export const SOURCE_BALANCE_REQUIRED = 'Выберите баланс списания';
export const TARGET_BALANCE_REQUIRED = 'Выберите баланс зачисления';

// What the till shows without a workspace from the backend.
export const DEFAULT_FINANCE_CATEGORIES: readonly Json[] = [
  { id: 1, type: 'income', name: 'Продажи', color: '#16a34a', active: true },
  { id: 2, type: 'income', name: 'Внесение наличных', color: '#0ea5e9', active: true },
  { id: 3, type: 'expense', name: 'Изъятие наличных', color: '#f97316', active: true },
  { id: 4, type: 'expense', name: 'Возврат клиенту', color: '#ef4444', active: true },
];

const listOf = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isObject) : []);
const isKey = (value: unknown): value is string | number => typeof value === 'string' || typeof value === 'number';
const sameId = (left: unknown, right: unknown) => isKey(left) && isKey(right) && String(left) === String(right);
const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
// Amounts carry at most two decimals; this keeps a sum of them from drifting.
const cents = (value: number) => Math.round(value * 100) / 100;

// The workspace as the backend sends it: the lists at the top level or inside `finance`.
function workspaceOf(cache: Json): { categories: Json[]; balances: Json[]; operations: Json[] } {
  const stored = isObject(cache.financeWorkspace) ? cache.financeWorkspace : null;
  if (!stored) return { categories: DEFAULT_FINANCE_CATEGORIES.map((category) => ({ ...category })), balances: [], operations: [] };
  const body = isObject(stored.finance) ? stored.finance : stored;
  return { categories: listOf(body.categories), balances: listOf(body.balances), operations: listOf(body.operations) };
}

// What the operation moves on a balance, in the balance's currency, as the backend reckons it.
function amountOn(balance: Json, body: FinanceOperationBody): number {
  const currency = typeof balance.currency === 'string' && balance.currency !== '' ? balance.currency : 'UZS';
  if (currency === body.currency) return body.amount;
  if (currency === 'UZS') return body.amountBase;
  const name = typeof balance.name === 'string' ? balance.name : '';
  throw new Error(`Баланс «${name}» ведётся в ${currency}, а операция — в ${body.currency}.`);
}

// Applies the operation to the copy and returns its pending record. Throws, changing nothing,
// when the backend would refuse it.
export function recordPendingFinanceOperation(cache: Json, body: FinanceOperationBody, localId: string, createdAt: string): Json {
  if (!(body.amount > 0)) throw new Error(AMOUNT_REQUIRED);
  if (body.type === 'expense' && body.fromBalanceId === null) throw new Error(SOURCE_BALANCE_REQUIRED);
  if (body.type === 'income' && body.toBalanceId === null) throw new Error(TARGET_BALANCE_REQUIRED);
  const workspace = workspaceOf(cache);
  const from = body.type === 'expense' ? workspace.balances.find((balance) => sameId(balance.id, body.fromBalanceId)) : undefined;
  const to = body.type === 'income' ? workspace.balances.find((balance) => sameId(balance.id, body.toBalanceId)) : undefined;
  const moves = new Map<Json, number>();
  if (from) moves.set(from, -amountOn(from, body));
  if (to) moves.set(to, amountOn(to, body));
  const category = workspace.categories.find((entry) => sameId(entry.id, body.categoryId));

  const record: Json = {
    ...body,
    id: localId,
    categoryName: typeof category?.name === 'string' ? category.name : null,
    fromBalanceName: typeof from?.name === 'string' ? from.name : null,
    toBalanceName: typeof to?.name === 'string' ? to.name : null,
    createdAt,
    offlinePending: true,
  };
  cache.financeWorkspace = {
    categories: workspace.categories,
    balances: workspace.balances.map((balance) => {
      const delta = moves.get(balance);
      return delta === undefined ? balance : { ...balance, balance: cents(num(balance.balance) + delta) };
    }),
    operations: [record, ...workspace.operations],
  };
  return record;
}
