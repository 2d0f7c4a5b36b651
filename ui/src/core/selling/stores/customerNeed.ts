import { createStore, type StoreApi } from 'zustand/vanilla';
import type { CustomerPaymentCode } from '../../../domain/checkout/paymentMethodList';
import type { Customer } from '../../../domain/customer/customer';

// Which payment asked for a customer: paying with bonuses or selling on credit.
export type CustomerPurpose = CustomerPaymentCode;

// What the payment window does once the cashier picked a customer, or closed the picker without.
export interface WaitingPayment {
  purpose: CustomerPurpose;
  resume: (customer: Customer) => void;
  drop: () => void;
}

export interface CustomerNeedState {
  // The customer picker, when open; its purpose when a payment opened it.
  picker: { purpose: CustomerPurpose | null } | null;
  // A payment that waits for a customer; the customer cannot be removed meanwhile.
  waiting: WaitingPayment | null;
  openPicker: () => void;
  // The payment window needs a customer before it can go on.
  ask: (payment: WaitingPayment) => void;
  // The cashier closed the picker without a customer: a waiting payment is dropped.
  cancel: () => void;
  // A customer is on the receipt: the picker closes and a waiting payment goes on with them.
  attached: (customer: Customer) => void;
}

export type CustomerNeedStore = StoreApi<CustomerNeedState>;

export function createCustomerNeedStore(): CustomerNeedStore {
  return createStore<CustomerNeedState>()((set, get) => ({
    picker: null,
    waiting: null,
    openPicker: () => set({ picker: { purpose: get().waiting?.purpose ?? null } }),
    ask: (payment) => set({ picker: { purpose: payment.purpose }, waiting: payment }),
    cancel: () => {
      const { waiting } = get();
      set({ picker: null, waiting: null });
      waiting?.drop();
    },
    attached: (customer) => {
      const { waiting } = get();
      set({ picker: null, waiting: null });
      waiting?.resume(customer);
    },
  }));
}
