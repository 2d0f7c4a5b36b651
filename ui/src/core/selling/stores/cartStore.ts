import { createStore, type StoreApi } from 'zustand/vanilla';
import * as cart from '../../../domain/cart/cart';
import type { CartState } from '../../../domain/cart/cart';
import { isWorkspaceEmpty, parseWorkspace, serialiseWorkspace, workspaceKey } from '../../../domain/cart/cartWorkspace';
import type { IdSource } from '../../../domain/shared/ids';
import type { SafeStorage } from '../../storage/keyValue';

// The open receipt and the parked ones: the cart rules of domain/cart, held in one store per
// window and written to local storage under the till's branch and register after every change.

export interface CartStoreState extends CartState {
  persistenceScope: string | null;
  // Every change goes through here: a transition of domain/cart applied to the current cart.
  apply: (transition: (state: CartState) => CartState) => void;
  // Applies a transition that may refuse; the refusal leaves the cart as it was.
  attempt: <R extends { ok: boolean; state: CartState }>(transition: (state: CartState) => R) => R;
  setPersistenceScope: (scope: string | null) => void;
  // Writes now and reads back; without a scope only an empty workspace counts as saved.
  flush: () => boolean;
}

export type CartStore = StoreApi<CartStoreState>;

export const browserIds: IdSource = {
  now: () => Date.now(),
  uuid: () => (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : null),
  random: () => Math.random(),
};

function cartOf(state: CartStoreState): CartState {
  const { persistenceScope: _scope, apply: _apply, attempt: _attempt, setPersistenceScope: _set, flush: _flush, ...content } = state;
  return content;
}

export function createCartStore(local: SafeStorage, ids: IdSource = browserIds): CartStore {
  // The last text written per scope: an unchanged cart is not written again.
  const written = new Map<string, string>();

  // Reading back is for a forced flush only: every tap on a product saves the cart.
  const save = (scope: string | null, content: CartState, confirm = false): boolean => {
    if (!scope) {
      return isWorkspaceEmpty(content);
    }
    const text = serialiseWorkspace(content);
    if (written.get(scope) !== text) {
      local.writeText(workspaceKey(scope), text);
      written.set(scope, text);
    }
    return !confirm || local.readText(workspaceKey(scope)) === text;
  };

  const load = (scope: string | null): CartState => {
    const stored = scope ? parseWorkspace(local.readText(workspaceKey(scope)), ids) : null;
    return cart.pruneEmptyHeldReceipts(stored ?? cart.emptyCart(ids));
  };

  const store = createStore<CartStoreState>()((set, get) => ({
    ...cart.emptyCart(ids),
    persistenceScope: null,
    apply(transition) {
      const next = transition(cartOf(get()));
      set(next);
    },
    attempt(transition) {
      const result = transition(cartOf(get()));
      if (result.ok) {
        set(result.state);
      }
      return result;
    },
    setPersistenceScope(scope) {
      const current = get().persistenceScope;
      if (!scope || scope === current) {
        return;
      }
      save(current, cartOf(get()));
      set({ ...load(scope), persistenceScope: scope });
    },
    flush() {
      return save(get().persistenceScope, cartOf(get()), true);
    },
  }));

  store.subscribe((state) => {
    save(state.persistenceScope, cartOf(state));
  });
  return store;
}
