import { normaliseCurrency, type CurrencyCode } from '../money/currency';
import { asList, asRecord, idOrNull, isRecord, numberOr, textOr, toNumber, type JsonRecord } from '../shared/json';
import type { ReceiptPaymentMethod } from '../cart/cart';
import { normalisePaymentMethod } from '../cart/cart';

// A sale as the backend keeps it, read back after creation, in the journal and in shift figures.

export interface SalePayment {
  method: string;
  methodCode: string;
  methodLabel: string;
  amount: number;
  currency: CurrencyCode;
  amountBase: number;
  exchangeRate: number;
}

export interface SaleItem {
  id: string;
  type: string;
  name: string;
  qty: number;
  price: number;
  discount: number;
  total: number;
  currency?: CurrencyCode;
  exchangeRate?: number;
  priceCurrency?: number;
  discountCurrency?: number;
  totalCurrency?: number;
  productId: string | null;
  bouquetId: string | null;
  sourceAssemblyId: string | null;
  category: string;
}

export interface SaleReturn {
  id: string;
  saleId: string;
  total: number;
  payments: SalePayment[];
  registerId: string | null;
  createdAt: string;
  items: Array<{ saleItemId: string; name: string; qty: number; amount: number }>;
}

export interface Sale {
  id: string;
  number: string;
  clientSaleId: string;
  orderId: string | null;
  items: SaleItem[];
  customerId: string | null;
  total: number;
  goodsTotal: number;
  deliveryAmount: number;
  discount: number;
  bonusAccrued: number;
  salesChannelId: string;
  salesChannelName: string;
  currency: CurrencyCode;
  paymentMethod: ReceiptPaymentMethod;
  payments: SalePayment[];
  cashierId: string | null;
  storeId: string | null;
  registerId: string | null;
  shiftId: string | null;
  createdAt: string;
  returns: SaleReturn[];
  quickWorkflow: boolean;
}

function positive(value: unknown): number | undefined {
  const number = toNumber(value);
  return number !== undefined && number > 0 ? number : undefined;
}

export function mapSalePayment(json: unknown): SalePayment {
  const record = asRecord(json);
  const amount = numberOr(record.amount, 0);
  return {
    method: textOr(record.method),
    methodCode: textOr(record.methodCode),
    methodLabel: textOr(record.methodLabel),
    amount,
    currency: normaliseCurrency(record.currency),
    amountBase: numberOr(record.amountBase, amount),
    exchangeRate: numberOr(record.exchangeRate, 1),
  };
}

export function mapSaleItem(json: unknown): SaleItem {
  const record = asRecord(json);
  const qty = numberOr(record.qty, 0);
  const price = numberOr(record.price, 0);
  const total = numberOr(record.total, qty * price);
  const item: SaleItem = {
    id: textOr(record.id),
    type: textOr(record.type),
    name: textOr(record.name),
    qty,
    price,
    discount: toNumber(record.discount) ?? Math.max(0, qty * price - total),
    total,
    productId: idOrNull(record.productId),
    bouquetId: idOrNull(record.bouquetId),
    sourceAssemblyId: idOrNull(record.sourceAssemblyId),
    category: textOr(record.category),
  };
  const rate = positive(record.exchangeRate);
  if (typeof record.currency === 'string' && record.currency.trim() !== '') {
    item.currency = normaliseCurrency(record.currency);
  }
  if (rate !== undefined) {
    item.exchangeRate = rate;
  }
  for (const key of ['priceCurrency', 'discountCurrency', 'totalCurrency'] as const) {
    const value = toNumber(record[key]);
    if (value !== undefined) {
      item[key] = value;
    }
  }
  return item;
}

function mapReturn(json: unknown): SaleReturn {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    saleId: textOr(record.saleId),
    total: numberOr(record.total, 0),
    payments: asList(record.payments).map(mapSalePayment),
    registerId: idOrNull(record.registerId),
    createdAt: textOr(record.createdAt),
    items: asList(record.items).map((entry) => {
      const item = asRecord(entry);
      return { saleItemId: textOr(item.saleItemId), name: textOr(item.name), qty: numberOr(item.qty, 0), amount: numberOr(item.amount, 0) };
    }),
  };
}

function saleCurrency(record: JsonRecord): CurrencyCode {
  const candidates = [record.currency, ...asList(record.payments).map((p) => asRecord(p).currency), ...asList(record.items).map((i) => asRecord(i).currency)];
  const first = candidates.find((value) => typeof value === 'string' && value.trim() !== '');
  return normaliseCurrency(first);
}

export function mapSale(json: unknown): Sale {
  const record = asRecord(json);
  const total = numberOr(record.total, 0);
  const deliveryAmount = numberOr(record.deliveryAmount, 0);
  const payments = asList(record.payments).map(mapSalePayment);
  return {
    id: textOr(record.id),
    number: textOr(record.number),
    clientSaleId: textOr(record.clientSaleId),
    orderId: idOrNull(record.orderId),
    items: asList(record.items).map(mapSaleItem),
    customerId: idOrNull(record.customerId),
    total,
    goodsTotal: numberOr(record.goodsTotal, Math.max(0, total - deliveryAmount)),
    deliveryAmount,
    discount: numberOr(record.discount, 0),
    bonusAccrued: numberOr(record.bonusAccrued, 0),
    salesChannelId: textOr(record.salesChannelId) || 'store',
    salesChannelName: textOr(record.salesChannelName) || 'Магазин',
    currency: saleCurrency(record),
    paymentMethod: payments.length > 1 ? 'mixed' : normalisePaymentMethod(payments[0]?.method ?? 'cash'),
    payments,
    cashierId: idOrNull(record.cashierId),
    storeId: idOrNull(record.storeId),
    registerId: idOrNull(record.registerId),
    shiftId: idOrNull(record.shiftId),
    createdAt: textOr(record.createdAt),
    returns: asList(record.returns).map(mapReturn),
    quickWorkflow: record.quickWorkflow === true,
  };
}

export const SALE_MISSING_ERROR = 'Ответ сервера не содержит продажу';

export interface SaleAnswer {
  sale: Sale;
  replayed: boolean;
  printJob: JsonRecord | null;
  printJobError: { code: string; message: string } | null;
}

export type SaleAnswerResult = { ok: true; answer: SaleAnswer } | { ok: false; status: number; code: string; message: string };

// The answer of POST /sales (or an order check-out). A print that was asked for and not queued
// fails the call, so the cashier repeats the payment; the same clientSaleId makes that safe.
export function readSaleAnswer(json: unknown, printRequested: boolean): SaleAnswerResult {
  const record = asRecord(json);
  const errorRecord = isRecord(record.printJobError) ? record.printJobError : null;
  const printJobError = errorRecord ? { code: textOr(errorRecord.code), message: textOr(errorRecord.message) } : null;
  const printJob = isRecord(record.printJob) ? record.printJob : null;
  if (printRequested && printJob === null) {
    return {
      ok: false,
      status: 503,
      code: printJobError?.code || 'PRINT_JOB_NOT_CONFIRMED',
      message: printJobError?.message
        ? `Сервер не подтвердил очередь печати: ${printJobError.message}`
        : 'Сервер не подтвердил создание задания печати. Корзина сохранена — повторите оплату; дубль продажи не создастся.',
    };
  }
  if (!isRecord(record.sale)) {
    return { ok: false, status: 0, code: 'SALE_MISSING', message: SALE_MISSING_ERROR };
  }
  return { ok: true, answer: { sale: mapSale(record.sale), replayed: record.replayed === true, printJob, printJobError } };
}
