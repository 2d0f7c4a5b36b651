import { useEffect, useMemo } from 'react';
import { useStore } from 'zustand';
import { cartTotals, type CartTotals } from '../../../domain/cart/cart';
import { workspaceScope } from '../../../domain/cart/cartWorkspace';
import { useAuth, useClientCore } from '../../ClientCoreContext';
import type { CartStore, CartStoreState } from '../stores/cartStore';

// The window's cart, scoped to the signed-in branch and register (the scope follows a change of
// register, saving the old cart under its own scope first).
export function useCartStore(): CartStore {
  const core = useClientCore();
  const store = core.selling.cart;
  const scope = useAuth((state) => workspaceScope(state.store?.id, state.register?.id));
  useEffect(() => {
    store.getState().setPersistenceScope(scope);
  }, [store, scope]);
  // The first render already reads the right receipt after a reload.
  if (scope && store.getState().persistenceScope === null) {
    store.getState().setPersistenceScope(scope);
  }
  return store;
}

export function useCart<T>(select: (state: CartStoreState) => T): T {
  return useStore(useCartStore(), select);
}

// The open receipt's figures, for whatever shows a total.
export function useCartTotals(): CartTotals {
  const items = useCart((state) => state.items);
  const discount = useCart((state) => state.discount);
  const deliveryAmount = useCart((state) => state.deliveryAmount);
  return useMemo(() => cartTotals({ items, discount, deliveryAmount }), [items, discount, deliveryAmount]);
}
