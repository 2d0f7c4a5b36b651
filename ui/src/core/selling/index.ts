// The selling screens' data: typed backend calls, query hooks and the one sale submission.
export * from './queries';
export { type SellingApi, type FinanceOperationBody } from './sellingApi';
export { submitSale, type SaleOutcome } from './submitSale';
export { type FinanceWorkspace, type FinanceBalanceRecord } from './financeRecords';
export { tillClientId } from './tillClientId';
export { browserIds, cartStoreOf, createCartStore, type CartStore, type CartStoreState } from './cartStore';
export { useCart, useCartStore, useCartTotals } from './useCart';
export type { CheckoutSlot, CheckoutSlotProps } from './checkoutSlot';
export { messageOr } from './messageOr';
export { writeSale, type SaleWriteResult } from './saleWrite';
export { type CustomerPurpose, type WaitingPayment } from './customerNeed';
export {
  attachCustomer,
  removeCustomer,
  useCustomerLink,
  useCustomerNeed,
  useCustomers,
  WAITING_REFUSAL,
  type AttachOutcome,
  type CustomerLinkDeps,
  type RemoveOutcome,
} from './customerLink';
export { accrualFor, useLoyaltyInputs, useReceiptLoyalty, useScreenClockTicking } from './receiptLoyalty';
export { writeCloseShift, writeOpenShift } from './shiftWrite';
export { writeFinanceOperation } from './cashOperationWrite';
export { createPriceResolver, priceResolverOf, type ResolvePrices, type ResolvedPriceList } from './priceListPrices';
export {
  APPLY_FAILED_FALLBACK,
  APPLY_FAILED_TITLE,
  LOAD_FAILED_TEXT,
  LOAD_FAILED_TITLE,
  createReceiptPriceList,
  receiptPriceListOf,
  type ApplyOutcome,
  type ReceiptPriceList,
  type ReceiptPriceListState,
} from './receiptPriceList';
export { usePriceLists, usePriceResolver, usePricesConfirmed, useReceiptPriceList, useReceiptPriceListController } from './useReceiptPriceList';
export { approveKeys, useApprove } from './approve';
export { CHANGE_REFUSED_TITLE, gateRefusal, useApplyReceiptDiscount, type Refusal } from './receiptDiscount';
