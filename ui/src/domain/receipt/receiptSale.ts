import { DEFAULT_CURRENCY_CONFIG, type CurrencyConfig } from '../money/currency';

// What the receipt reads of a sale and its customer. A sale read back from the backend and the
// pre-check made from the open cart both fit these shapes.

export interface ReceiptSaleItem {
  name?: string | null;
  qty?: number | null;
  price?: number | null;
  discount?: number | null;
  currency?: string | null;
  exchangeRate?: number | null;
  totalCurrency?: number | null;
}

export interface ReceiptPayment {
  method: string;
  amount: number;
  currency?: string | null;
  exchangeRate?: number | null;
  amountBase?: number | null;
}

export interface ReceiptSale {
  id?: string | null;
  number?: string | null;
  items?: readonly ReceiptSaleItem[] | null;
  total?: number | null;
  discount?: number | null;
  deliveryAmount?: number | null;
  currency?: string | null;
  payments?: readonly ReceiptPayment[] | null;
  cashierId?: string | null;
  storeId?: string | null;
  registerId?: string | null;
  shiftId?: string | null;
  createdAt?: string | null;
}

export interface ReceiptCustomer {
  name?: string | null;
  phone?: string | null;
  addresses?: readonly string[] | null;
  address?: string | null;
}

// The part of the currency configuration the receipt needs.
export type ReceiptCurrencyConfig = Pick<CurrencyConfig, 'multiCurrencyEnabled' | 'rates'>;

export const DEFAULT_RECEIPT_CURRENCY_CONFIG: ReceiptCurrencyConfig = DEFAULT_CURRENCY_CONFIG;

export function amount(value: number | null | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}
