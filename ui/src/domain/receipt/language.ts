import { isWalletMethod } from '../checkout/paymentMethodList';
import { latinToCyrillic } from './latinToCyrillic';

export type ReceiptLanguage = 'uz' | 'uzc' | 'ru' | 'en';

export const RECEIPT_LANGUAGES: readonly ReceiptLanguage[] = ['uz', 'uzc', 'ru', 'en'];

export interface ReceiptTexts {
  receipt: string;
  date: string;
  branch: string;
  register: string;
  cashier: string;
  shift: string;
  customer: string;
  customerAddress: string;
  stir: string;
  phone: string;
  discount: string;
  delivery: string;
  total: string;
  totalCaps: string;
  received: string;
  change: string;
  itemsTitle: string;
  quantity: string;
  sum: string;
  emptyItem: string;
  defaultThankYou: string;
  currencyUzs: string;
  payments: Readonly<Record<string, string>>;
}

const UZ: ReceiptTexts = {
  receipt: 'Chek',
  date: 'Sana',
  branch: 'Filial',
  register: 'Kassa',
  cashier: 'Kassir',
  shift: 'Smena',
  customer: 'Mijoz',
  customerAddress: 'Manzil',
  stir: 'STIR',
  phone: 'Tel',
  discount: 'Chegirma',
  delivery: 'Yetkazib berish',
  total: 'Jami',
  totalCaps: 'JAMI',
  received: 'Qabul qilindi',
  change: 'Qaytim',
  itemsTitle: 'XIZMAT / MAHSULOT',
  quantity: 'SONI',
  sum: 'SUMMA',
  emptyItem: 'Mahsulot',
  defaultThankYou: 'Xaridingiz uchun rahmat',
  currencyUzs: "so'm",
  payments: { cash: 'Naqd', card: 'Karta', click: 'Click', payme: 'Payme', transfer: "O'tkazma", debt: 'Qarz' },
};

const RU: ReceiptTexts = {
  receipt: 'Чек',
  date: 'Дата',
  branch: 'Филиал',
  register: 'Касса',
  cashier: 'Кассир',
  shift: 'Смена',
  customer: 'Клиент',
  customerAddress: 'Адрес',
  stir: 'STIR',
  phone: 'Тел',
  discount: 'Скидка',
  delivery: 'Доставка',
  total: 'Итого',
  totalCaps: 'ИТОГО',
  received: 'Получено',
  change: 'Сдача',
  itemsTitle: 'ТОВАР / УСЛУГА',
  quantity: 'КОЛ-ВО',
  sum: 'СУММА',
  emptyItem: 'Товар',
  defaultThankYou: 'Спасибо за покупку',
  currencyUzs: 'сум',
  payments: { cash: 'Наличные', card: 'Карта', click: 'Click', payme: 'Payme', transfer: 'Перевод', debt: 'В долг' },
};

const EN: ReceiptTexts = {
  receipt: 'Receipt',
  date: 'Date',
  branch: 'Branch',
  register: 'Register',
  cashier: 'Cashier',
  shift: 'Shift',
  customer: 'Customer',
  customerAddress: 'Address',
  stir: 'STIN',
  phone: 'Tel',
  discount: 'Discount',
  delivery: 'Delivery',
  total: 'Total',
  totalCaps: 'TOTAL',
  received: 'Received',
  change: 'Change',
  itemsTitle: 'ITEM / SERVICE',
  quantity: 'QTY',
  sum: 'AMOUNT',
  emptyItem: 'Item',
  defaultThankYou: 'Thank you for your purchase',
  currencyUzs: 'UZS',
  payments: { cash: 'Cash', card: 'Card', click: 'Click', payme: 'Payme', transfer: 'Transfer', debt: 'Debt' },
};

// Uzbek in Cyrillic script is the Latin table transliterated, except the taxpayer number caption,
// the currency word and the payment brands, which keep their own spelling.
const KEPT_IN_UZC = new Set<keyof ReceiptTexts>(['stir', 'currencyUzs', 'payments']);

function cyrillicTexts(latin: ReceiptTexts): ReceiptTexts {
  const texts = { ...latin };
  for (const key of Object.keys(latin) as Array<keyof ReceiptTexts>) {
    const value = latin[key];
    if (!KEPT_IN_UZC.has(key) && typeof value === 'string') {
      (texts[key] as string) = latinToCyrillic(value);
    }
  }
  texts.currencyUzs = 'сум';
  texts.payments = Object.fromEntries(
    Object.entries(latin.payments).map(([method, name]) => [
      method,
      isWalletMethod(method) ? name : latinToCyrillic(name),
    ]),
  );
  return texts;
}

const TABLES: Readonly<Record<ReceiptLanguage, ReceiptTexts>> = {
  uz: UZ,
  uzc: cyrillicTexts(UZ),
  ru: RU,
  en: EN,
};

const DATE_LOCALES: Readonly<Record<ReceiptLanguage, string>> = {
  uz: 'uz-UZ',
  uzc: 'uz-UZ',
  ru: 'ru-RU',
  en: 'en-GB',
};

export function isReceiptLanguage(value: unknown): value is ReceiptLanguage {
  return typeof value === 'string' && (RECEIPT_LANGUAGES as readonly string[]).includes(value);
}

export function receiptTexts(language: ReceiptLanguage): ReceiptTexts {
  return TABLES[language];
}

export function receiptDateLocale(language: ReceiptLanguage): string {
  return DATE_LOCALES[language];
}

// The name of a payment method in the receipt's language; an unknown method prints its own code.
export function paymentMethodName(texts: ReceiptTexts, method: string): string {
  return Object.hasOwn(texts.payments, method) ? (texts.payments[method] ?? method) : method;
}
