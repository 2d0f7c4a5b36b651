import { describe, expect, it, vi } from 'vitest';
import { addProduct, clearCart } from '../../../domain/cart/cart';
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

function setup() {
  const cart = createCartStore(safeStorage(memoryStorage()), ids);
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
  return { cart, prices, pending, resolve, add, linePrices, settle };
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
