import { PAYMENT_LINE_METHODS, type PaymentLineMethod } from '../checkout/paymentMethodList';
import { normaliseCurrency, type CurrencyCode } from '../money/currency';
import { asRecord, idOrNull, isRecord, numberOr, textOr, toNumber } from '../shared/json';

// A shift counts its money by payment line method.
export const PAYMENT_BUCKETS = PAYMENT_LINE_METHODS;
export type PaymentBucket = PaymentLineMethod;

export const BUCKET_LABELS: Readonly<Record<PaymentBucket, string>> = {
  cash: 'Наличные',
  card: 'Карта',
  click: 'Click',
  payme: 'Payme',
  transfer: 'Перевод',
  debt: 'В долг',
};

export interface ShiftTotals extends Record<PaymentBucket, number> {
  total: number;
  refunds: number;
  checks: number;
  bouquetsBuilt: number;
  ordersCreated: number;
}

export type CashByCurrency = Partial<Record<CurrencyCode, number>>;

export interface Shift {
  id: string;
  number: string;
  status: 'open' | 'closed';
  openedAt: string;
  closedAt: string | null;
  activeSeconds: number;
  userId: string | null;
  storeId: string | null;
  registerId: string | null;
  openingCash: number;
  closingCash: number | null;
  openingCashByCurrency: CashByCurrency;
  closingCashByCurrency: CashByCurrency | null;
  totals: ShiftTotals;
  offlinePending: boolean;
}

export function zeroBuckets(): Record<PaymentBucket, number> {
  return Object.fromEntries(PAYMENT_BUCKETS.map((bucket) => [bucket, 0])) as Record<PaymentBucket, number>;
}

export function emptyTotals(): ShiftTotals {
  return { ...zeroBuckets(), total: 0, refunds: 0, checks: 0, bouquetsBuilt: 0, ordersCreated: 0 };
}

function readCashMap(value: unknown): CashByCurrency {
  const map: CashByCurrency = {};
  for (const [code, amount] of Object.entries(asRecord(value))) {
    const number = toNumber(amount);
    if (number !== undefined) {
      map[normaliseCurrency(code)] = number;
    }
  }
  return map;
}

export function mapShift(json: unknown): Shift {
  const record = asRecord(json);
  const totals = asRecord(record.totals);
  const closingCash = toNumber(record.closingCash) ?? null;
  const mappedTotals = emptyTotals();
  for (const key of Object.keys(mappedTotals) as Array<keyof ShiftTotals>) {
    mappedTotals[key] = numberOr(totals[key], 0);
  }
  return {
    id: textOr(record.id),
    number: textOr(record.number),
    status: record.status === 'closed' ? 'closed' : 'open',
    openedAt: textOr(record.openedAt),
    closedAt: idOrNull(record.closedAt),
    activeSeconds: numberOr(record.activeSeconds, 0),
    userId: idOrNull(record.userId),
    storeId: idOrNull(record.storeId),
    registerId: idOrNull(record.registerId),
    openingCash: numberOr(record.openingCash, 0),
    closingCash,
    openingCashByCurrency: readCashMap(record.openingCashByCurrency),
    closingCashByCurrency: closingCash === null ? null : isRecord(record.closingCashByCurrency) ? readCashMap(record.closingCashByCurrency) : {},
    totals: mappedTotals,
    offlinePending: record.offlinePending === true,
  };
}
