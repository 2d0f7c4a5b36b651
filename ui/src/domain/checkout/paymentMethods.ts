import { asList, asRecord, idOrNull, numberOr, textOr } from '../shared/json';
import { BONUS_CODE, DEBT_CODE, PAYMENT_METHOD_TYPES, type PaymentMethodType } from './paymentMethodList';

export { BONUS_CODE, DEBT_CODE, type PaymentMethodType };

export interface PaymentMethod {
  id: string;
  branchId: string | null;
  code: string;
  method: PaymentMethodType;
  label: string;
  balanceId: string | null;
  active: boolean;
  sortOrder: number;
}

export const QUICK_ROW_SIZE = 5;

export const BUILT_IN_PAYMENT_METHODS: readonly PaymentMethod[] = [
  ['cash', 'cash', 'Наличные'],
  ['uzcard', 'card', 'Uzcard'],
  ['humo', 'card', 'Humo'],
  ['click', 'click', 'Click'],
  ['payme', 'payme', 'Payme'],
].map(([code, method, label], index) => ({
  id: code ?? '',
  branchId: null,
  code: code ?? '',
  method: method as PaymentMethodType,
  label: label ?? '',
  balanceId: null,
  active: true,
  sortOrder: index,
}));

export function mapPaymentMethod(json: unknown): PaymentMethod {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    branchId: idOrNull(record.branchId),
    code: textOr(record.code),
    method: PAYMENT_METHOD_TYPES.find((type) => type === record.methodType) ?? 'card',
    label: textOr(record.name),
    balanceId: idOrNull(record.balanceId),
    active: record.active !== false,
    sortOrder: numberOr(record.sortOrder, 0),
  };
}

// One record per method: its code, or for a record without one the type and label.
export function methodKey(method: Pick<PaymentMethod, 'code' | 'method' | 'label'>): string {
  const code = method.code.trim().toLowerCase();
  if (code !== '') {
    return code;
  }
  return `${method.method}:${method.label.toLowerCase().replace(/\s+/g, ' ').trim()}`;
}

// The methods the till offers: active ones in their order, one per key with a branch's own record
// before a shared one, without bonus and debt (which have their own buttons); the built-in list
// when the backend has none.
export function usableMethods(json: unknown): PaymentMethod[] {
  const active = asList(json)
    .map(mapPaymentMethod)
    .filter((method) => method.active)
    .sort((a, b) => a.sortOrder - b.sortOrder);
  const chosen = new Map<string, PaymentMethod>();
  for (const method of active) {
    const key = methodKey(method);
    if (key === BONUS_CODE || key === DEBT_CODE) {
      continue;
    }
    const held = chosen.get(key);
    if (!held || (held.branchId === null && method.branchId !== null)) {
      chosen.set(key, method);
    }
  }
  const methods = [...chosen.values()].sort((a, b) => a.sortOrder - b.sortOrder);
  return methods.length > 0 ? methods : [...BUILT_IN_PAYMENT_METHODS];
}

export function firstCashMethod(methods: readonly PaymentMethod[]): PaymentMethod | undefined {
  return methods.find((method) => method.method === 'cash') ?? methods[0];
}

export function quickRow(methods: readonly PaymentMethod[]): { shown: PaymentMethod[]; moreCount: number } {
  return { shown: methods.slice(0, QUICK_ROW_SIZE), moreCount: Math.max(0, methods.length - QUICK_ROW_SIZE) };
}

// The method a stored quick-payment code stands for; a code that no longer exists falls back
// to the first cash method.
export function quickPaymentMethod(methods: readonly PaymentMethod[], code: string | null): PaymentMethod | undefined {
  if (code) {
    const found = methods.find((method) => methodKey(method) === code.trim().toLowerCase());
    if (found) {
      return found;
    }
  }
  return firstCashMethod(methods);
}
