import { receiptCurrencyTotals, type CurrencyTotal } from './currencyTotals';
import { BASE_CURRENCY, normaliseCurrency, type CurrencyCode } from '../money/currency';
import { formatReceiptMoney } from './format';
import { receiptDateLocale, receiptTexts, type ReceiptTexts } from './language';
import { receiptNumberText } from './receiptNumber';
import {
  amount,
  DEFAULT_RECEIPT_CURRENCY_CONFIG,
  type ReceiptCurrencyConfig,
  type ReceiptCustomer,
  type ReceiptSale,
  type ReceiptSaleItem,
} from './receiptSale';
import type { ReceiptSettings } from './settings';

export interface NamedRecord {
  name?: string | null;
}

export interface ReceiptInput {
  settings: ReceiptSettings;
  sale: ReceiptSale;
  store?: NamedRecord | null;
  register?: NamedRecord | null;
  cashierName?: string | null;
  customer?: ReceiptCustomer | null;
  precheck?: boolean;
  fontId?: string | null;
  // The width the receipt is laid out for; the branch's width when not given.
  paperWidthMm?: number;
  currencyConfig?: ReceiptCurrencyConfig | null;
}

// Everything the blocks print, worked out once per receipt.
export interface ReceiptContext {
  settings: ReceiptSettings;
  texts: ReceiptTexts;
  sale: ReceiptSale;
  items: readonly ReceiptSaleItem[];
  precheck: boolean;
  number: string;
  date: string;
  branch: string;
  register: string;
  cashier: string;
  customer: ReceiptCustomer | null;
  currency: CurrencyCode;
  currencyConfig: ReceiptCurrencyConfig;
  currencyTotals: CurrencyTotal[];
  money(value: number, currency?: CurrencyCode): string;
  // Fields the shop chose to leave off the receipt.
  fieldHidden(field: string): boolean;
}

function nonBlank(...values: Array<string | null | undefined>): string {
  return values.find((value): value is string => typeof value === 'string' && value.trim() !== '') ?? '';
}

function formatDate(createdAt: string | null | undefined, locale: string): string {
  if (!createdAt) {
    return '';
  }
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? createdAt : date.toLocaleString(locale);
}

export function receiptContext(input: ReceiptInput): ReceiptContext {
  const { settings, sale } = input;
  const texts = receiptTexts(settings.receiptLanguage);
  const currencyConfig = input.currencyConfig ?? DEFAULT_RECEIPT_CURRENCY_CONFIG;
  const items = sale.items ?? [];
  const hiddenFields = new Set(settings.hiddenFields);
  return {
    settings,
    texts,
    sale,
    items,
    precheck: input.precheck === true,
    number: receiptNumberText(sale),
    date: formatDate(sale.createdAt, receiptDateLocale(settings.receiptLanguage)),
    branch: nonBlank(input.store?.name, sale.storeId),
    register: nonBlank(input.register?.name, sale.registerId),
    cashier: nonBlank(input.cashierName, sale.cashierId),
    customer: input.customer ?? null,
    currency: normaliseCurrency(sale.currency, BASE_CURRENCY),
    currencyConfig,
    currencyTotals: currencyConfig.multiCurrencyEnabled
      ? receiptCurrencyTotals(items, amount(sale.discount), currencyConfig)
      : [],
    money: (value, currency = BASE_CURRENCY) => formatReceiptMoney(value, currency, texts.currencyUzs),
    fieldHidden: (field) => hiddenFields.has(field),
  };
}

// A settings text unless the shop hid that field.
export function settingsField(
  context: ReceiptContext,
  field: 'organizationName' | 'address' | 'stir' | 'phone' | 'topText' | 'bottomText',
): string {
  return context.fieldHidden(field) ? '' : context.settings[field].trim();
}

export function customerAddress(customer: ReceiptCustomer): string {
  return nonBlank(...(customer.addresses ?? []), customer.address).trim();
}
