import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { useStore } from 'zustand';
import { setDiscount, updateItems, type CartState } from '../../../domain/cart/cart';
import type { CartLine } from '../../../domain/cart/cartLine';
import type { Customer } from '../../../domain/customer/customer';
import { automaticDiscount, followedDiscount, type LoyaltyContext } from '../../../domain/loyalty/automaticDiscount';
import { bonusAccrual } from '../../../domain/loyalty/bonusAccrual';
import { bundleGiftPatches } from '../../../domain/loyalty/bundleGifts';
import { withCategoryNames } from '../../../domain/loyalty/loyaltyRule';
import type { ProductCategories } from '../../../domain/loyalty/ruleScope';
import { useClientCore } from '../../ClientCoreContext';
import { useCategories, useProducts, type Till } from './queries';
import { useCart, useCartStore } from './useCart';

// While a picker that shows whether rules are valid is open, the screen's clock follows the wall
// clock every 30 seconds.
export function useScreenClockTicking(): void {
  const core = useClientCore();
  useEffect(() => {
    const clock = core.selling.screenClock;
    clock.setState({ now: new Date() });
    const timer = setInterval(() => clock.setState({ now: new Date() }), 30_000);
    return () => clearInterval(timer);
  }, [core]);
}


// What the rules need besides the receipt and its customer.
export interface LoyaltyInputs {
  context: Omit<LoyaltyContext, 'customer'>;
  rulesLoaded: boolean;
}

export function useLoyaltyInputs(till: Till): LoyaltyInputs {
  const core = useClientCore();
  const rules = useQuery({ queryKey: ['loyalty-rules'], queryFn: () => core.shop.getLoyaltyRules(), staleTime: 60_000 });
  const categories = useCategories(till.branchId);
  const products = useProducts(till);
  const now = useStore(core.selling.screenClock, (clock) => clock.now);
  return useMemo(() => {
    const byId = new Map((products.data ?? []).map((product) => [product.id, product]));
    const categoriesOf: ProductCategories = (productId) => byId.get(productId);
    return {
      context: {
        rules: withCategoryNames(rules.data ?? [], categories.data ?? []),
        branchId: till.branchId || null,
        now,
        categoriesOf,
      },
      rulesLoaded: rules.data !== undefined,
    };
  }, [rules.data, categories.data, products.data, till.branchId, now]);
}

export function accrualFor(inputs: LoyaltyInputs, lines: readonly CartLine[], customer: Customer | null): number {
  return bonusAccrual(lines, { ...inputs.context, customer });
}

// The receipt as loyalty leaves it: gift units of the campaigns on their lines (once the rules are
// known, so a receipt restored before they arrive keeps its gifts), then the receipt discount on
// what the rules and the customer give, unless the cashier typed one.
export function withLoyalty(state: CartState, inputs: LoyaltyInputs): CartState {
  const context = { ...inputs.context, customer: state.customer };
  const gifted = inputs.rulesLoaded ? updateItems(state, bundleGiftPatches(state.items, context, state.selectedItemId)) : state;
  const automatic = automaticDiscount(gifted.items, context);
  const next = followedDiscount({ manual: gifted.details.manualReceiptDiscount, current: gifted.discount, automatic, rulesLoaded: inputs.rulesLoaded });
  return next === null ? gifted : setDiscount(gifted, next);
}

// Keeps the receipt discount on what loyalty gives while the cashier has not typed one, and says
// how many bonus points the sale will accrue.
export function useReceiptLoyalty(till: Till): { accrual: number } {
  const core = useClientCore();
  const store = useCartStore();
  const inputs = useLoyaltyInputs(till);
  const items = useCart((state) => state.items);
  const customer = useCart((state) => state.customer);
  const current = useCart((state) => state.discount);
  const manual = useCart((state) => state.details.manualReceiptDiscount);

  useEffect(() => {
    core.selling.screenClock.setState({ now: new Date() });
  }, [core]);

  // Whatever moved (lines, customer, rules, a typed discount given up), the discount follows.
  useEffect(() => {
    const state = store.getState();
    if (withLoyalty(state, inputs) !== state) {
      state.apply((current) => withLoyalty(current, inputs));
    }
  }, [store, inputs, items, customer, current, manual]);

  return { accrual: accrualFor(inputs, items, customer) };
}
