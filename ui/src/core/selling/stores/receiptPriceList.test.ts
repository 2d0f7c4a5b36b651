import { describe, expect, it, vi } from 'vitest';
import { addProduct, clearCart, holdCurrentCart, switchToHeldReceipt } from '../../../domain/cart/cart';
import { productFixture } from '../../../domain/cart/testing';
import { mapPriceList } from '../../../domain/pricing/priceLists';
import { fixedIdSource } from '../../../domain/shared/ids';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createCartStore } from './cartStore';
import type { ResolvedPriceList } from '../api/priceListPrices';
import { createReceiptPriceList } from './receiptPriceList';

const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });
const ROSE = productFixture({ id: 1, name: 'Роза', price: 10_000, stock: 50 });
const TULIP = productFixture({ id: 2, name: 'Тюльпан', price: 8_000, stock: 50 });
const RIBBON = productFixture({ id: 3, name: 'Лента', price: 2_000, stock: 50 });

// A list that takes a fixed amount off each product, answered when the test says so.
function listAnswer(listId: string, name: string, off: number, productIds: Iterable<string>): ResolvedPriceList {
  const catalog = new Map([ROSE, TULIP, RIBBON].map((product) => [product.id, product]));
  return {
    priceList: mapPriceList({ id: listId, name }),
    prices: [...productIds].map((productId) => ({
      productId,
      sku: '',
      name: '',
      basePrice: catalog.get(productId)?.price ?? 0,
      baseCost: 0,
      explicitPrice: null,
      price: (catalog.get(productId)?.price ?? 0) - off,
      source: 'discount' as const,
    })),
  };
}

function setup(storage = safeStorage(memoryStorage())) {
  const cart = createCartStore(storage, ids);
  cart.getState().setPersistenceScope('2:3');
  const pending: Array<{ listId: string; productIds: string[]; answer: (off: number, name?: string) => void; fail: (error: Error) => void }> = [];
  const resolve = vi.fn(
    (listId: string, productIds: Iterable<string>) =>
      new Promise<ResolvedPriceList>((done, fail) => {
        const asked = [...productIds];
        pending.push({ listId, productIds: asked, answer: (off, name = `Прайс ${listId}`) => done(listAnswer(listId, name, off, asked)), fail });
      }),
  );
  const prices = createReceiptPriceList({ cart, resolve });
  prices.setCatalog((id) => [ROSE, TULIP, RIBBON].find((product) => product.id === id));
  const add = (product: typeof ROSE) => cart.getState().attempt((state) => addProduct(state, product, {}, ids));
  const linePrices = () => Object.fromEntries(cart.getState().items.map((line) => [line.name, [line.price, line.priceListId ?? null]]));
  const settle = () => new Promise((done) => setTimeout(done, 0));
  return { cart, prices, pending, resolve, add, linePrices, settle, storage };
}

describe('the receipt price list', () => {
  it('rewrites every product line with the list price and the list, and back to retail', async () => {
    const { prices, pending, add, linePrices } = setup();
    add(ROSE);
    add(TULIP);
    const applied = prices.apply('7');
    expect(prices.store.getState().applying).toBe(true);
    expect(prices.confirmed()).toBe(false);
    pending[0]?.answer(1_000, 'Оптовый');
    expect(await applied).toEqual({ kind: 'applied' });
    expect(linePrices()).toEqual({ Роза: [9_000, '7'], Тюльпан: [7_000, '7'] });
    expect(prices.store.getState()).toMatchObject({ priceListId: '7', priceListName: 'Оптовый', applying: false });
    expect(prices.confirmed()).toBe(true);

    expect(await prices.apply(null)).toEqual({ kind: 'applied' });
    expect(linePrices()).toEqual({ Роза: [10_000, null], Тюльпан: [8_000, null] });
    expect(prices.store.getState().prices.size).toBe(0);
    expect(prices.confirmed()).toBe(true);
  });

  it('drops the answer of an earlier application once a later one started', async () => {
    const { prices, pending, add, linePrices } = setup();
    add(ROSE);
    const first = prices.apply('7');
    const second = prices.apply('8');
    pending[1]?.answer(3_000);
    expect(await second).toEqual({ kind: 'applied' });
    pending[0]?.answer(1_000);
    expect(await first).toEqual({ kind: 'superseded' });
    expect(linePrices()).toEqual({ Роза: [7_000, '8'] });
    expect(prices.store.getState().priceListId).toBe('8');
  });

  it('keeps the previous list and prices when an application fails', async () => {
    const { prices, pending, add, linePrices } = setup();
    add(ROSE);
    const first = prices.apply('7');
    pending[0]?.answer(1_000);
    await first;
    const second = prices.apply('8');
    pending[1]?.fail(new Error('Прайс-лист не найден'));
    expect(await second).toEqual({ kind: 'failed', text: 'Прайс-лист не найден' });
    expect(linePrices()).toEqual({ Роза: [9_000, '7'] });
    expect(prices.store.getState()).toMatchObject({ priceListId: '7', applying: false });
    expect(prices.confirmed()).toBe(true);
  });

  it('prices a line added under a list in the background and blocks paying until it arrives or fails', async () => {
    const { prices, pending, add, linePrices, settle } = setup();
    add(ROSE);
    const applied = prices.apply('7');
    pending[0]?.answer(1_000);
    await applied;

    add(TULIP);
    // A second tap on the same product asks nothing more.
    add(TULIP);
    expect(pending.slice(1).map((call) => call.productIds)).toEqual([['2']]);
    expect(linePrices().Тюльпан).toEqual([8_000, null]);
    expect(prices.confirmed()).toBe(false);
    pending[1]?.answer(1_000);
    await settle();
    expect(linePrices().Тюльпан).toEqual([7_000, '7']);
    expect(prices.confirmed()).toBe(true);

    add(RIBBON);
    pending[2]?.fail(new Error('API недоступен'));
    await settle();
    expect(prices.store.getState().loadFailed).toBe(true);
    expect(prices.confirmed()).toBe(false);
    // Retrying succeeds and unblocks.
    const retried = prices.resolveMissing();
    pending[3]?.answer(500);
    expect(await retried).toBe(true);
    expect(linePrices().Лента).toEqual([1_500, '7']);
    expect(prices.confirmed()).toBe(true);
  });

  it('goes back to retail and forgets the prices when the receipt is cleared', async () => {
    const { cart, prices, pending, add, resolve } = setup();
    add(ROSE);
    const applied = prices.apply('7');
    pending[0]?.answer(1_000);
    await applied;
    cart.getState().apply((state) => clearCart(state, ids));
    expect(prices.store.getState()).toMatchObject({ priceListId: null, priceListName: 'Розничный прайс' });
    expect(prices.store.getState().prices.size).toBe(0);
    add(ROSE);
    expect(resolve).toHaveBeenCalledTimes(1);
    expect(cart.getState().items[0]?.price).toBe(10_000);
    expect(prices.confirmed()).toBe(true);
  });
});

describe('a product added under the receipt price list', () => {
  // Rose on the receipt under list 7 (1 000 off).
  async function underList() {
    const till = setup();
    till.add(ROSE);
    const applied = till.prices.apply('7');
    till.pending[0]?.answer(1_000, 'Оптовый');
    await applied;
    return till;
  }

  it('asks its price first, and its line appears at the list price under the list', async () => {
    const { prices, pending, add, linePrices } = await underList();
    const asked = prices.resolveProduct(TULIP.id);
    expect(pending[1]?.productIds).toEqual(['2']);
    pending[1]?.answer(1_000);
    expect(await asked).toEqual({ kind: 'known' });
    add(TULIP);
    expect(linePrices().Тюльпан).toEqual([7_000, '7']);
    expect(prices.confirmed()).toBe(true);
    expect(pending).toHaveLength(2);
  });

  it('a product the backend gives no row for is missing; a failure says why; neither is remembered', async () => {
    const { prices, pending, resolve } = await underList();
    resolve.mockImplementationOnce(async () => ({ priceList: mapPriceList({ id: '7', name: 'Оптовый' }), prices: [] }));
    expect(await prices.resolveProduct(RIBBON.id)).toEqual({ kind: 'missing' });
    const failing = prices.resolveProduct(RIBBON.id);
    pending[1]?.fail(new Error('API недоступен'));
    expect(await failing).toEqual({ kind: 'failed', text: 'API недоступен' });
    expect(prices.store.getState().prices.has(RIBBON.id)).toBe(false);
  });

  it('at retail nothing is asked', async () => {
    const { prices, resolve } = setup();
    expect(await prices.resolveProduct(ROSE.id)).toEqual({ kind: 'known' });
    expect(resolve).not.toHaveBeenCalled();
  });
});

describe('the catalog under the receipt price list', () => {
  it('prices every card it is asked for once, leaves the receipt lines alone and never blocks paying', async () => {
    const { prices, pending, add, linePrices, settle } = setup();
    add(ROSE);
    const applied = prices.apply('7');
    pending[0]?.answer(1_000);
    await applied;

    void prices.resolveCatalog([ROSE.id, TULIP.id, RIBBON.id]);
    void prices.resolveCatalog([TULIP.id, RIBBON.id]);
    expect(pending.slice(1).map((call) => call.productIds)).toEqual([['2', '3']]);
    expect(prices.confirmed()).toBe(true);
    pending[1]?.answer(2_000);
    await settle();
    // A list price of 0 is no price: the ribbon's card stays at retail.
    expect(Object.fromEntries(prices.store.getState().prices)).toEqual({ '1': 9_000, '2': 6_000, '3': 2_000 });
    expect(linePrices()).toEqual({ Роза: [9_000, '7'] });

    // A card already priced goes on the receipt without another question.
    add(TULIP);
    expect(linePrices().Тюльпан).toEqual([6_000, '7']);
    expect(pending).toHaveLength(2);
    expect(prices.confirmed()).toBe(true);
  });

  it('a failed catalog question leaves the cards at retail and asks again later', async () => {
    const { prices, pending, add, settle } = setup();
    add(ROSE);
    const applied = prices.apply('7');
    pending[0]?.answer(1_000);
    await applied;
    void prices.resolveCatalog([TULIP.id]);
    pending[1]?.fail(new Error('API недоступен'));
    await settle();
    expect(prices.store.getState()).toMatchObject({ loadFailed: false });
    expect(prices.confirmed()).toBe(true);
    void prices.resolveCatalog([TULIP.id]);
    expect(pending[2]?.productIds).toEqual(['2']);
  });
});

describe('the receipt keeps its price list', () => {
  it('across a reload of the till', async () => {
    const { prices, pending, add, storage, cart } = setup();
    add(ROSE);
    const applied = prices.apply('7');
    pending[0]?.answer(1_000, 'Оптовый');
    await applied;
    expect(cart.getState().flush()).toBe(true);

    const reloaded = setup(storage);
    expect(reloaded.prices.store.getState()).toMatchObject({ priceListId: '7', priceListName: 'Оптовый' });
    expect(reloaded.linePrices()).toEqual({ Роза: [9_000, '7'] });
    expect(reloaded.prices.confirmed()).toBe(true);
    expect(reloaded.resolve).not.toHaveBeenCalled();
  });

  it('parked and reopened, while the next receipt starts at retail', async () => {
    const { prices, pending, add, cart, linePrices } = setup();
    add(ROSE);
    const applied = prices.apply('7');
    pending[0]?.answer(1_000, 'Оптовый');
    await applied;
    expect(cart.getState().attempt((state) => holdCurrentCart(state, ids)).ok).toBe(true);
    expect(prices.store.getState().priceListId).toBeNull();
    add(TULIP);
    expect(linePrices()).toEqual({ Тюльпан: [8_000, null] });

    const id = cart.getState().heldReceipts[0]?.id ?? '';
    cart.getState().attempt((state) => switchToHeldReceipt(state, id, ids));
    expect(prices.store.getState()).toMatchObject({ priceListId: '7', priceListName: 'Оптовый' });
    expect(linePrices()).toEqual({ Роза: [9_000, '7'] });
    expect(prices.confirmed()).toBe(true);
  });
});
