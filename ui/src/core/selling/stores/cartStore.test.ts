import { describe, expect, it } from 'vitest';
import { mapProduct } from '../../../domain/catalog/product';
import { addProduct, holdCurrentCart } from '../../../domain/cart/cart';
import { fixedIdSource } from '../../../domain/shared/ids';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createCartStore } from './cartStore';

const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });
const product = (id: string, name: string) => mapProduct({ id, name, price: 10_000, stock: 50 }, { backendUrl: 'http://127.0.0.1' });

function add(store: ReturnType<typeof createCartStore>, id: string, name: string) {
  const result = store.getState().attempt((state) => addProduct(state, product(id, name), {}, ids));
  expect(result.ok).toBe(true);
}

describe('the cart store', () => {
  it('keeps the open and the parked receipts of each register across a restart', () => {
    const local = safeStorage(memoryStorage());
    const first = createCartStore(local, ids);
    first.getState().setPersistenceScope('2:3');
    add(first, '1', 'Роза');
    first.getState().attempt((state) => holdCurrentCart(state, ids));
    add(first, '2', 'Тюльпан');
    const key = first.getState().clientSaleId;

    // Another register of the same browser has its own receipt.
    first.getState().setPersistenceScope('2:4');
    expect(first.getState().items).toEqual([]);
    add(first, '3', 'Эвкалипт');

    const restarted = createCartStore(local, ids);
    restarted.getState().setPersistenceScope('2:3');
    const state = restarted.getState();
    expect(state.items.map((line) => line.name)).toEqual(['Тюльпан']);
    expect(state.clientSaleId).toBe(key);
    expect(state.heldReceipts.map((receipt) => [receipt.number, receipt.items.map((line) => line.name)])).toEqual([['Чек 1', ['Роза']]]);
    expect(state.activeReceiptNumber).toBe('Чек 2');
    restarted.getState().setPersistenceScope('2:4');
    expect(restarted.getState().items.map((line) => line.name)).toEqual(['Эвкалипт']);
  });

  it('writes nothing without a scope and reports a flush as safe only when nothing would be lost', () => {
    const storage = memoryStorage();
    const store = createCartStore(safeStorage(storage), ids);
    expect(store.getState().flush()).toBe(true);
    add(store, '1', 'Роза');
    expect(storage.data.size).toBe(0);
    expect(store.getState().flush()).toBe(false);
    store.getState().setPersistenceScope('2:3');
    expect(store.getState().flush()).toBe(true);
  });

  it('a refused change leaves the cart as it was', () => {
    const store = createCartStore(safeStorage(memoryStorage()), ids);
    const before = store.getState().items;
    const scarce = mapProduct({ id: '9', name: 'Пион', price: 30_000, stock: 0 }, { backendUrl: 'http://127.0.0.1' });
    const result = store.getState().attempt((state) => addProduct(state, scarce, {}, ids));
    expect(result.ok).toBe(false);
    expect(store.getState().items).toBe(before);
  });
});
