import { createStore, type StoreApi } from 'zustand/vanilla';
import { updateItems } from '../../../domain/cart/cart';
import { RETAIL_PRICE_LIST_NAME, type CartLine } from '../../../domain/cart/cartLine';
import type { Money } from '../../../domain/money/money';
import {
  effectivePrice,
  priceListPatches,
  pricesConfirmed,
  retailPatches,
  type ResolvedPrice,
  type RetailPriceLookup,
} from '../../../domain/pricing/priceLists';
import type { CartStore } from './cartStore';
import { messageOr } from '../api/messageOr';
import type { ResolvePrices } from '../api/priceListPrices';

// The open receipt's price list: which list is chosen, the prices it gave each product, and
// whether every product line of the receipt has its list price yet. Paying waits for that.

export interface ReceiptPriceListState {
  // null is the retail price.
  priceListId: string | null;
  priceListName: string;
  // The list's effective price per product id, for every product it was asked about.
  prices: ReadonlyMap<string, Money>;
  // Taken by each application; an answer for an older number is dropped.
  sequence: number;
  // A whole-receipt application is running: the picker is locked.
  applying: boolean;
  // Background resolutions of lines added later.
  resolving: number;
  // The last background resolution failed; paying stays blocked until a retry or retail.
  loadFailed: boolean;
}

export type ApplyOutcome = { kind: 'applied' } | { kind: 'failed'; text: string } | { kind: 'superseded' };

export const APPLY_FAILED_TITLE = 'Не удалось применить прайс-лист';
export const APPLY_FAILED_FALLBACK = 'Повторите попытку.';
export const LOAD_FAILED_TITLE = 'Цены прайс-листа не загружены';
export const LOAD_FAILED_TEXT = 'Оплата заблокирована. Повторите загрузку цен.';

export interface ReceiptPriceListDeps {
  cart: CartStore;
  resolve: ResolvePrices;
}

const retailState = (sequence: number): ReceiptPriceListState => ({
  priceListId: null,
  priceListName: RETAIL_PRICE_LIST_NAME,
  prices: new Map(),
  sequence,
  applying: false,
  resolving: 0,
  loadFailed: false,
});

const productIdsOf = (lines: readonly CartLine[]) => [...new Set(lines.flatMap((line) => (line.productId ? [line.productId] : [])))];

export function createReceiptPriceList({ cart, resolve }: ReceiptPriceListDeps) {
  const store: StoreApi<ReceiptPriceListState> = createStore<ReceiptPriceListState>()(() => retailState(0));
  // The freshest catalog the screen holds; lines' own base prices stand in for products it lacks.
  let catalog: RetailPriceLookup = () => undefined;
  // Products asked about in the background, so a burst of taps asks once.
  const inFlight = new Set<string>();

  const current = (sequence: number) => store.getState().sequence === sequence;

  // The list's prices written to the product lines it was asked about; other lines wait for theirs.
  const writePrices = (
    list: { id: string; name: string },
    rows: readonly ResolvedPrice[],
    asked: ReadonlySet<string>,
    known: ReadonlyMap<string, Money>,
  ) => {
    const byProduct = new Map(rows.map((row) => [row.productId, row]));
    const prices = new Map(known);
    cart.getState().apply((state) => {
      const lines = state.items.filter((line) => line.productId !== undefined && asked.has(line.productId));
      const patches = priceListPatches(lines, list, byProduct, catalog);
      return updateItems(state, patches);
    });
    for (const productId of asked) {
      const line = cart.getState().items.find((item) => item.productId === productId);
      const retail = catalog(productId)?.price ?? line?.basePrice ?? line?.price ?? 0;
      prices.set(productId, effectivePrice(byProduct.get(productId), { price: retail }));
    }
    return prices;
  };

  const apply = async (priceListId: string | null): Promise<ApplyOutcome> => {
    const sequence = store.getState().sequence + 1;
    inFlight.clear();
    if (priceListId === null) {
      store.setState(retailState(sequence));
      cart.getState().apply((state) => updateItems(state, retailPatches(state.items, catalog)));
      return { kind: 'applied' };
    }
    store.setState({ sequence, applying: true, resolving: 0, loadFailed: false });
    const asked = productIdsOf(cart.getState().items);
    try {
      const result = await resolve(priceListId, asked);
      if (!current(sequence)) return { kind: 'superseded' };
      const list = { id: priceListId, name: result.priceList.name || priceListId };
      const prices = writePrices(list, result.prices, new Set(asked), new Map());
      store.setState({ priceListId, priceListName: list.name, prices, applying: false, loadFailed: false });
      // Lines added while the list was being resolved.
      void resolveMissing();
      return { kind: 'applied' };
    } catch (error) {
      if (!current(sequence)) return { kind: 'superseded' };
      store.setState({ applying: false });
      return { kind: 'failed', text: messageOr(error, APPLY_FAILED_FALLBACK) };
    }
  };

  // Product lines of the receipt the chosen list has not priced yet. Resolves true when none is left.
  const resolveMissing = async (): Promise<boolean> => {
    const { priceListId, priceListName, prices, sequence, applying } = store.getState();
    if (priceListId === null || applying) return true;
    const missing = productIdsOf(cart.getState().items).filter((id) => !prices.has(id) && !inFlight.has(id));
    if (missing.length === 0) return true;
    missing.forEach((id) => inFlight.add(id));
    store.setState((state) => ({ resolving: state.resolving + 1 }));
    try {
      const result = await resolve(priceListId, missing);
      if (!current(sequence)) return false;
      const merged = writePrices({ id: priceListId, name: priceListName }, result.prices, new Set(missing), store.getState().prices);
      store.setState({ prices: merged, loadFailed: false });
      return true;
    } catch {
      if (current(sequence)) store.setState({ loadFailed: true });
      return false;
    } finally {
      missing.forEach((id) => inFlight.delete(id));
      if (current(sequence)) store.setState((state) => ({ resolving: Math.max(0, state.resolving - 1) }));
    }
  };

  // Back to retail without touching the lines: the receipt they belonged to is gone.
  const forget = () => {
    inFlight.clear();
    store.setState(retailState(store.getState().sequence + 1));
  };

  const confirmed = (): boolean => {
    const state = store.getState();
    return !state.applying && pricesConfirmed(cart.getState().items, state.priceListId, new Set(state.prices.keys()), state.resolving > 0);
  };

  // A new receipt (cleared, sold, parked or swapped for a parked one) starts at retail; lines
  // added under a list are priced in the background.
  cart.subscribe((state, previous) => {
    if (state.clientSaleId !== previous.clientSaleId) {
      forget();
    } else if (state.items !== previous.items && store.getState().priceListId !== null) {
      void resolveMissing();
    }
  });

  return {
    store,
    apply,
    resolveMissing,
    forget,
    confirmed,
    setCatalog(lookup: RetailPriceLookup) {
      catalog = lookup;
    },
  };
}

export type ReceiptPriceList = ReturnType<typeof createReceiptPriceList>;
