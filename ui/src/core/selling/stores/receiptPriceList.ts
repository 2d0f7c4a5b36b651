import { createStore, type StoreApi } from 'zustand/vanilla';
import { updateItems, type ReceiptPriceListMemo } from '../../../domain/cart/cart';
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
  // The list's effective price per product id, for every product it was asked about: the
  // receipt's and the catalog's.
  prices: ReadonlyMap<string, Money>;
  // Of those, the products the list itself had a row for; the others sell at retail.
  listed: ReadonlySet<string>;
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

// Whether a product may go on the receipt at the chosen list's price, asked before adding it.
export type ProductPriceOutcome = { kind: 'known' } | { kind: 'missing' } | { kind: 'failed'; text: string } | { kind: 'superseded' };

export type NewLinePrice = Pick<CartLine, 'price' | 'basePrice' | 'priceListId' | 'priceListName'>;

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
  listed: new Set(),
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
  // Lines that carry the chosen list's price (or were priced by hand since); a line not among
  // them whose product's price is already known gets it as soon as it appears.
  let pricedLines = new Set<string>();

  const current = (sequence: number) => store.getState().sequence === sequence;

  // The list's prices written to the product lines it was asked about; other lines wait for theirs.
  const writePrices = (
    list: { id: string; name: string },
    rows: readonly ResolvedPrice[],
    asked: ReadonlySet<string>,
    known: Pick<ReceiptPriceListState, 'prices' | 'listed'>,
  ): Pick<ReceiptPriceListState, 'prices' | 'listed'> => {
    const byProduct = new Map(rows.map((row) => [row.productId, row]));
    const prices = new Map(known.prices);
    const listed = new Set(known.listed);
    cart.getState().apply((state) => {
      const lines = state.items.filter((line) => line.productId !== undefined && asked.has(line.productId));
      lines.forEach((line) => pricedLines.add(line.id));
      const patches = priceListPatches(lines, list, byProduct, catalog);
      return updateItems(state, patches);
    });
    for (const productId of asked) {
      const line = cart.getState().items.find((item) => item.productId === productId);
      const retail = catalog(productId)?.price ?? line?.basePrice ?? line?.price ?? 0;
      prices.set(productId, effectivePrice(byProduct.get(productId), { price: retail }));
      if (byProduct.has(productId)) listed.add(productId);
      else listed.delete(productId);
    }
    return { prices, listed };
  };

  const apply = async (priceListId: string | null): Promise<ApplyOutcome> => {
    const sequence = store.getState().sequence + 1;
    inFlight.clear();
    pricedLines = new Set();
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
      const known = writePrices(list, result.prices, new Set(asked), { prices: new Map(), listed: new Set() });
      store.setState({ priceListId, priceListName: list.name, ...known, applying: false, loadFailed: false });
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
      const merged = writePrices({ id: priceListId, name: priceListName }, result.prices, new Set(missing), store.getState());
      store.setState({ ...merged, loadFailed: false });
      return true;
    } catch {
      if (current(sequence)) store.setState({ loadFailed: true });
      return false;
    } finally {
      missing.forEach((id) => inFlight.delete(id));
      if (current(sequence)) store.setState((state) => ({ resolving: Math.max(0, state.resolving - 1) }));
    }
  };

  // A product about to be added under a list has its price asked first, so its line never
  // shows the retail price. Known prices (the catalog's too) answer at once.
  const resolveProduct = async (productId: string): Promise<ProductPriceOutcome> => {
    const { priceListId, priceListName, prices, sequence } = store.getState();
    if (priceListId === null || prices.has(productId)) return { kind: 'known' };
    try {
      const result = await resolve(priceListId, [productId]);
      if (!current(sequence)) return { kind: 'superseded' };
      if (!result.prices.some((row) => row.productId === productId)) return { kind: 'missing' };
      store.setState(writePrices({ id: priceListId, name: priceListName }, result.prices, new Set([productId]), store.getState()));
      return { kind: 'known' };
    } catch (error) {
      if (!current(sequence)) return { kind: 'superseded' };
      return { kind: 'failed', text: messageOr(error, APPLY_FAILED_FALLBACK) };
    }
  };

  // What a line created now for this product carries: the list's price and name when the list
  // priced it, retail otherwise.
  const newLinePrice = (productId: string, retail: Money): NewLinePrice => {
    const { priceListId, priceListName, prices, listed } = store.getState();
    const price = prices.get(productId);
    if (priceListId === null || price === undefined || !listed.has(productId)) {
      return { price: retail, basePrice: retail, priceListId: null, priceListName: RETAIL_PRICE_LIST_NAME };
    }
    return { price, basePrice: retail, priceListId, priceListName };
  };

  // The catalog's cards show the list's prices too; asked in the background, once per product
  // and list. A failure only leaves those cards at retail, so it blocks nothing.
  let catalogAsked = new Set<string>();
  let catalogSequence = -1;
  const resolveCatalog = async (productIds: readonly string[]) => {
    const { priceListId, sequence, applying, prices } = store.getState();
    if (priceListId === null || applying) return;
    if (catalogSequence !== sequence) {
      catalogAsked = new Set();
      catalogSequence = sequence;
    }
    const asked = productIds.filter((id) => !prices.has(id) && !catalogAsked.has(id));
    if (asked.length === 0) return;
    asked.forEach((id) => catalogAsked.add(id));
    try {
      const result = await resolve(priceListId, asked);
      if (!current(sequence)) return;
      const byProduct = new Map(result.prices.map((row) => [row.productId, row]));
      const inReceipt = new Set(productIdsOf(cart.getState().items));
      store.setState((state) => {
        const merged = new Map(state.prices);
        const listed = new Set(state.listed);
        for (const id of asked) {
          const row = byProduct.get(id);
          const retail = catalog(id);
          // The receipt's products are priced through their lines, which this does not touch; a
          // product the list has no row for is asked again when it is added.
          if (!row || merged.has(id) || inReceipt.has(id)) continue;
          merged.set(id, effectivePrice(row, { price: retail?.price ?? 0 }));
          listed.add(id);
        }
        return { prices: merged, listed };
      });
    } catch {
      // The cards stay at retail; the next list or catalog change asks again.
      asked.forEach((id) => catalogAsked.delete(id));
    }
  };

  // Back to retail without touching the lines: the receipt they belonged to is gone.
  const forget = () => {
    inFlight.clear();
    pricedLines = new Set();
    store.setState(retailState(store.getState().sequence + 1));
  };

  // The receipt now open brings its own list (a parked one, or the one stored before a reload);
  // lines it has no remembered price for are asked in the background.
  const adopt = (memo: ReceiptPriceListMemo | null) => {
    if (memo === null) {
      forget();
      return;
    }
    inFlight.clear();
    pricedLines = new Set();
    const entries = Object.entries(memo.prices);
    store.setState({
      ...retailState(store.getState().sequence + 1),
      priceListId: memo.id,
      priceListName: memo.name,
      prices: new Map(entries.map(([id, known]) => [id, known.price])),
      listed: new Set(entries.filter(([, known]) => known.listed).map(([id]) => id)),
    });
    // The stored lines already carry the prices they were sold at.
    cart.getState().items.forEach((line) => pricedLines.add(line.id));
    void resolveMissing();
  };

  // New lines of products whose list price is known take it at once.
  const priceKnownLines = () => {
    const { priceListId, priceListName, prices, listed } = store.getState();
    if (priceListId === null) return;
    const fresh = cart.getState().items.filter((line) => line.productId !== undefined && !pricedLines.has(line.id) && prices.has(line.productId));
    if (fresh.length === 0) return;
    fresh.forEach((line) => pricedLines.add(line.id));
    const rows = new Map<string, { price: Money }>();
    for (const [productId, price] of prices) {
      if (listed.has(productId)) rows.set(productId, { price });
    }
    cart.getState().apply((state) => updateItems(state, priceListPatches(fresh, { id: priceListId, name: priceListName }, rows, catalog)));
  };

  // The list as the receipt keeps it: only the receipt's own products, so the memo stays small.
  const memoOf = (state: ReceiptPriceListState): ReceiptPriceListMemo | null => {
    if (state.priceListId === null) return null;
    const prices: ReceiptPriceListMemo['prices'] = {};
    for (const line of cart.getState().items) {
      const price = line.productId === undefined ? undefined : state.prices.get(line.productId);
      if (line.productId !== undefined && price !== undefined) {
        prices[line.productId] = { price, listed: state.listed.has(line.productId) };
      }
    }
    return { id: state.priceListId, name: state.priceListName, prices };
  };
  const sameMemo = (a: ReceiptPriceListMemo | null, b: ReceiptPriceListMemo | null) => JSON.stringify(a) === JSON.stringify(b);
  const remember = () => {
    const memo = memoOf(store.getState());
    if (!sameMemo(memo, cart.getState().details.priceList)) {
      cart.getState().apply((state) => ({ ...state, details: { ...state.details, priceList: memo } }));
    }
  };

  const confirmed = (): boolean => {
    const state = store.getState();
    return !state.applying && pricesConfirmed(cart.getState().items, state.priceListId, new Set(state.prices.keys()), state.resolving > 0);
  };

  // Another receipt (cleared, sold, parked, swapped for a parked one or loaded after a reload)
  // brings its own list, retail for a new one; lines added under a list are priced in the
  // background when nobody asked first.
  cart.subscribe((state, previous) => {
    if (state.clientSaleId !== previous.clientSaleId) {
      adopt(state.details.priceList);
    } else if (state.items !== previous.items && store.getState().priceListId !== null) {
      priceKnownLines();
      void resolveMissing();
      remember();
    }
  });
  store.subscribe((state, previous) => {
    if (state.priceListId !== previous.priceListId || state.prices !== previous.prices || state.listed !== previous.listed) {
      remember();
    }
  });

  adopt(cart.getState().details.priceList);

  return {
    store,
    apply,
    resolveMissing,
    resolveProduct,
    resolveCatalog,
    newLinePrice,
    forget,
    confirmed,
    setCatalog(lookup: RetailPriceLookup) {
      catalog = lookup;
    },
  };
}

export type ReceiptPriceList = ReturnType<typeof createReceiptPriceList>;
