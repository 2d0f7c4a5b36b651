import { cashOperationEffects, DEFAULT_FINANCE_CATEGORIES, type BalanceFigures, type NamedEntry } from '../../../domain/finance/cashOperationEffects';
import { isObject } from '../../../domain/shared/json';
import type { Json } from '../../offline/record';
import type { FinanceOperationBody } from '../api/sellingApi';

export { AMOUNT_REQUIRED, SOURCE_BALANCE_REQUIRED, TARGET_BALANCE_REQUIRED } from '../../../domain/finance/cashOperationEffects';

// A cash operation recorded while the backend is away, written into the copy: the branch's
// workspace with the balances moved (the rule is domain/finance/cashOperationEffects.ts) and the
// operation listed first as pending.

const listOf = (value: unknown): Json[] => (Array.isArray(value) ? value.filter(isObject) : []);
const keyOf = (value: unknown): string | null => (typeof value === 'string' || typeof value === 'number' ? String(value) : null);
const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const text = (value: unknown) => (typeof value === 'string' ? value : null);

// The workspace as the backend sends it: the lists at the top level or inside `finance`.
function workspaceOf(cache: Json): { categories: Json[]; balances: Json[]; operations: Json[] } {
  const stored = isObject(cache.financeWorkspace) ? cache.financeWorkspace : null;
  if (!stored) return { categories: DEFAULT_FINANCE_CATEGORIES.map((category) => ({ ...category })), balances: [], operations: [] };
  const body = isObject(stored.finance) ? stored.finance : stored;
  return { categories: listOf(body.categories), balances: listOf(body.balances), operations: listOf(body.operations) };
}

const entryOf = (entry: Json): NamedEntry => ({ id: keyOf(entry.id), name: text(entry.name) });
const balanceOf = (balance: Json): BalanceFigures => ({ ...entryOf(balance), currency: text(balance.currency) ?? '', balance: num(balance.balance) });

// Applies the operation to the copy and returns its pending record. Throws, changing nothing,
// when the backend would refuse it.
export function recordPendingFinanceOperation(cache: Json, body: FinanceOperationBody, localId: string, createdAt: string): Json {
  const workspace = workspaceOf(cache);
  const effects = cashOperationEffects(body, { categories: workspace.categories.map(entryOf), balances: workspace.balances.map(balanceOf) });
  const moved = new Map(effects.moves.map((move) => [move.index, move.balance]));
  const record: Json = {
    ...body,
    id: localId,
    categoryName: effects.categoryName,
    fromBalanceName: effects.fromBalanceName,
    toBalanceName: effects.toBalanceName,
    createdAt,
    offlinePending: true,
  };
  cache.financeWorkspace = {
    categories: workspace.categories,
    balances: workspace.balances.map((balance, index) => {
      const after = moved.get(index);
      return after === undefined ? balance : { ...balance, balance: after };
    }),
    operations: [record, ...workspace.operations],
  };
  return record;
}
