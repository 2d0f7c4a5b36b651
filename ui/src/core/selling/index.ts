// The selling screens' data: typed backend calls, query hooks and the one sale submission.
export * from './hooks/queries';
export { type SellingApi, type FinanceOperationBody } from './api/sellingApi';
export { submitSale, type SaleOutcome } from './api/submitSale';
export { type FinanceWorkspace, type FinanceBalanceRecord } from './api/financeRecords';
export { tillClientId } from './api/tillClientId';
export { browserIds, createCartStore, type CartStore, type CartStoreState } from './stores/cartStore';
export { useCart, useCartStore, useCartTotals } from './hooks/useCart';
export type { CheckoutSlot, CheckoutSlotProps, QuickPaySlot, QuickPaySlotProps } from './checkoutSlot';
export { messageOr } from './api/messageOr';
export { writeSale, type SaleWriteResult } from './writes/saleWrite';
export { type CustomerNeedStore, type CustomerPurpose, type WaitingPayment } from './stores/customerNeed';
export { createSellingServices, type SellingServices } from './services';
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
} from './hooks/customerLink';
export { accrualFor, useLoyaltyInputs, useReceiptLoyalty, useScreenClockTicking } from './hooks/receiptLoyalty';
export { writeCloseShift, writeOpenShift } from './writes/shiftWrite';
export { writeFinanceOperation } from './writes/cashOperationWrite';
export { writeCreateHeldReceipt, writeDeleteHeldReceipt, writeRestoreHeldReceipt } from './writes/heldReceiptWrite';
export { createPriceResolver, type ResolvePrices, type ResolvedPriceList } from './api/priceListPrices';
export {
  APPLY_FAILED_FALLBACK,
  APPLY_FAILED_TITLE,
  LOAD_FAILED_TEXT,
  LOAD_FAILED_TITLE,
  createReceiptPriceList,
  type ApplyOutcome,
  type ReceiptPriceList,
  type ReceiptPriceListState,
} from './stores/receiptPriceList';
export { usePriceLists, usePriceResolver, usePricesConfirmed, useReceiptPriceList, useReceiptPriceListController } from './hooks/useReceiptPriceList';
export { approveKeys, useApprove } from './hooks/approve';
export { CHANGE_REFUSED_TITLE, gateRefusal, useApplyReceiptDiscount, type Refusal } from './hooks/receiptDiscount';
