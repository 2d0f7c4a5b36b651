// The payment methods the till knows, spelled once; the types follow from the lists.

// The kinds of the shop's payment method records (a card method may be Uzcard, Humo...).
export const PAYMENT_METHOD_TYPES = ['cash', 'card', 'click', 'payme', 'transfer'] as const;
export type PaymentMethodType = (typeof PAYMENT_METHOD_TYPES)[number];

// What one line of a payment is paid with: a record's kind, or on credit. A shift counts its money
// in the same buckets.
export const PAYMENT_LINE_METHODS = [...PAYMENT_METHOD_TYPES, 'debt'] as const;
export type PaymentLineMethod = (typeof PAYMENT_LINE_METHODS)[number];

// What a receipt is paid with as a whole: one method, or several lines ("mixed").
export const RECEIPT_PAYMENT_METHODS = [...PAYMENT_LINE_METHODS, 'mixed'] as const;
export type ReceiptPaymentMethod = (typeof RECEIPT_PAYMENT_METHODS)[number];

// Codes of the payments that need a customer on the receipt: bonuses (a card line with this code)
// and a sale on credit.
export const BONUS_CODE = 'bonus';
export const DEBT_CODE = 'debt';
export const CUSTOMER_PAYMENT_CODES = [BONUS_CODE, DEBT_CODE] as const;
export type CustomerPaymentCode = (typeof CUSTOMER_PAYMENT_CODES)[number];

// Phone wallets: paid from a phone, and their brand names keep their spelling on a receipt.
export const WALLET_METHODS = ['click', 'payme'] as const satisfies readonly PaymentMethodType[];

export function isPaymentLineMethod(value: unknown): value is PaymentLineMethod {
  return PAYMENT_LINE_METHODS.some((method) => method === value);
}

export function isWalletMethod(value: unknown): boolean {
  return WALLET_METHODS.some((method) => method === value);
}

export function isCustomerPaymentCode(value: unknown): value is CustomerPaymentCode {
  return CUSTOMER_PAYMENT_CODES.some((code) => code === value);
}
