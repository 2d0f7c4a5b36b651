import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { useStore } from 'zustand';
import type { CartState } from '../../../domain/cart/cart';
import { isCustomerPaymentCode } from '../../../domain/checkout/paymentMethodList';
import type { Customer } from '../../../domain/customer/customer';
import { useClientCore } from '../../ClientCoreContext';
import { approveKeys } from './approve';
import type { CartStore } from '../stores/cartStore';
import type { CustomerNeedState, CustomerNeedStore, CustomerPurpose } from '../stores/customerNeed';
import type { Till } from './queries';
import { useLoyaltyInputs, withLoyalty } from './receiptLoyalty';
import { useCartStore } from './useCart';

export const CUSTOMER_PERMISSION = 'pos.sales.customer';

// The organisation's customers; a till without its backend answers from the offline copy.
export function useCustomers() {
  const core = useClientCore();
  // Read again whenever the picker opens: bonus and debt balances move with every sale.
  return useQuery({ queryKey: ['customers'], queryFn: () => core.shop.getCustomers(), staleTime: 0 });
}

export function useCustomerNeed<T>(select: (state: CustomerNeedState) => T): T {
  return useStore(useClientCore().selling.customerNeed, select);
}

export interface CustomerLinkDeps {
  cart: CartStore;
  need: CustomerNeedStore;
  // Throws when the gate refuses or the administrator's password is not given.
  approve: (permission: string) => Promise<unknown>;
  // Prices the receipt by the customer's list (null: retail); false when that failed.
  applyPriceList: (priceListId: string | null) => Promise<boolean>;
  // The receipt discount loyalty gives the receipt as it now stands (its customer included).
  followDiscount: (state: CartState) => CartState;
}

export type AttachOutcome =
  | { ok: true; resumes: CustomerPurpose | null }
  | { ok: false; reason: 'approval'; error: unknown }
  | { ok: false; reason: 'price-list' };

// Attaching asks the gate, then prices the receipt by the customer's list; a customer whose list
// cannot be applied is not attached and the receipt keeps its previous customer and prices.
export async function attachCustomer(customer: Customer, deps: CustomerLinkDeps): Promise<AttachOutcome> {
  try {
    await deps.approve(CUSTOMER_PERMISSION);
  } catch (error) {
    return { ok: false, reason: 'approval', error };
  }
  if (!(await deps.applyPriceList(customer.priceListId))) {
    return { ok: false, reason: 'price-list' };
  }
  const resumes = deps.need.getState().waiting?.purpose ?? null;
  // Customer and discount change together, so a payment waiting for them sees the new total.
  deps.cart.getState().apply((state) => deps.followDiscount({ ...state, customer }));
  deps.need.getState().attached(customer);
  return { ok: true, resumes };
}

export const WAITING_REFUSAL: Record<CustomerPurpose, { title: string; text: string }> = {
  bonus: { title: 'Нужен клиент', text: 'Бонусы нельзя списать без клиента.' },
  debt: { title: 'Нужен клиент', text: 'Продажу в долг нельзя провести без клиента.' },
};

export type RemoveOutcome =
  | { ok: true }
  | { ok: false; reason: 'waiting'; purpose: CustomerPurpose }
  | { ok: false; reason: 'approval'; error: unknown }
  | { ok: false; reason: 'price-list' };

// Without a customer the receipt is back on retail prices, and a bonus or debt quick method falls
// back to the first cash method.
function withoutCustomer(state: CartState): CartState {
  const quick = state.details.quickPaymentMethodCode;
  return {
    ...state,
    customer: null,
    details: isCustomerPaymentCode(quick) ? { ...state.details, quickPaymentMethodCode: null } : state.details,
  };
}

export async function removeCustomer(deps: CustomerLinkDeps): Promise<RemoveOutcome> {
  const waiting = deps.need.getState().waiting;
  if (waiting) {
    return { ok: false, reason: 'waiting', purpose: waiting.purpose };
  }
  try {
    await deps.approve(CUSTOMER_PERMISSION);
  } catch (error) {
    return { ok: false, reason: 'approval', error };
  }
  if (!(await deps.applyPriceList(null))) {
    return { ok: false, reason: 'price-list' };
  }
  deps.cart.getState().apply((state) => deps.followDiscount(withoutCustomer(state)));
  return { ok: true };
}

// The sales screen's customer actions over the window's cart. `applyPriceList` puts the receipt on
// a customer's list (null: retail) before the customer is attached or after one is removed.
export function useCustomerLink(till: Till, applyPriceList: CustomerLinkDeps['applyPriceList']): CustomerLinkDeps {
  const core = useClientCore();
  const cart = useCartStore();
  const loyalty = useLoyaltyInputs(till);
  return useMemo(
    () => ({
      cart,
      need: core.selling.customerNeed,
      approve: (permission: string) => approveKeys(core, [permission]),
      applyPriceList,
      followDiscount: (state: CartState) => withLoyalty(state, loyalty),
    }),
    [core, cart, loyalty, applyPriceList],
  );
}
