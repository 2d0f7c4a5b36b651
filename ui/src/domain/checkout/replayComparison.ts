import { roundInCurrency, normaliseCurrency } from '../money/currency';
import { roundQuantity, toMoney } from '../money/money';
import { asRecord, isRecord } from '../shared/json';
import { mapSale, type Sale } from './saleRecord';
import type { SaleRequest } from './saleRequest';

// After a failed attempt the receipt keeps its clientSaleId but stays editable. A "replayed"
// answer then stands for the earlier attempt, which may have been a different sale: it is
// success only when it is this very sale.

export type ReplayDifference = 'total' | 'payments' | 'lines';

export type ReplayVerdict = { matches: true } | { matches: false; differences: ReplayDifference[] };

// The backend's refusal of a clientSaleId reused for a different sale (409, with the stored sale).
export const SALE_KEY_REUSED_CODE = 'SALE_KEY_REUSED';

export const EARLIER_SALE_STANDS = {
  title: 'Чек уже проведён ранее',
  text: 'По этой корзине уже была проведена другая продажа: её сумма, оплаты или позиции отличаются. Корзина сохранена, новая оплата не проведена. Проверьте журнал чеков.',
};

interface PaymentShape {
  method: string;
  methodCode?: string | null;
  currency?: string | null;
  amount: number;
  amountBase?: number | null;
}

function paymentKey(payment: PaymentShape): string {
  const currency = normaliseCurrency(payment.currency);
  return [
    payment.method,
    payment.methodCode ?? '',
    currency,
    roundInCurrency(payment.amount, currency),
    toMoney(payment.amountBase ?? payment.amount),
  ].join('|');
}

// Payments compare as a set: the same methods, currencies and amounts, in any order.
function samePayments(requested: readonly PaymentShape[], stored: readonly PaymentShape[]): boolean {
  if (requested.length !== stored.length) {
    return false;
  }
  const left = requested.map(paymentKey).sort();
  const right = stored.map(paymentKey).sort();
  return left.every((key, index) => key === right[index]);
}

// Lines compare by position, as the backend keeps them in request order.
function sameLines(request: SaleRequest, sale: Sale): boolean {
  if (request.items.length !== sale.items.length) {
    return false;
  }
  return request.items.every((item, index) => {
    const stored = sale.items[index];
    return (
      stored !== undefined &&
      stored.type === item.type &&
      (stored.productId ?? undefined) === item.productId &&
      (stored.bouquetId ?? undefined) === item.bouquetId &&
      roundQuantity(stored.qty) === roundQuantity(item.qty) &&
      toMoney(stored.price) === toMoney(item.price) &&
      toMoney(stored.discount) === toMoney(item.discount)
    );
  });
}

export function compareReplay(request: SaleRequest, sale: Sale): ReplayVerdict {
  const differences: ReplayDifference[] = [];
  if (toMoney(request.total) !== toMoney(sale.total)) {
    differences.push('total');
  }
  if (!samePayments(request.payments, sale.payments)) {
    differences.push('payments');
  }
  if (!sameLines(request, sale)) {
    differences.push('lines');
  }
  return differences.length === 0 ? { matches: true } : { matches: false, differences };
}

// The stored sale the backend sends with its refusal of a reused key, when it sent one.
export function storedSaleOfConflict(body: unknown): Sale | null {
  const sale = asRecord(body).sale;
  return isRecord(sale) ? mapSale(sale) : null;
}
