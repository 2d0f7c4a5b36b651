import { describe, expect, it } from 'vitest';
import { fixedIdSource } from '../shared/ids';
import {
  addBouquet,
  addProduct,
  cartTotals,
  clearCart,
  emptyCart,
  holdCurrentCart,
  markHeldReceiptSynced,
  openNewReceipt,
  removeItem,
  stepDelivery,
  removedLine,
  restoreItem,
  restoreHeldReceipt,
  setReceiptDetails,
  switchToHeldReceipt,
  updateItem,
  updatePrice,
  updateQty,
  type CartState,
} from './cart';
import { nextReceiptNumber } from './receiptNumbers';
import { lineFixture, productFixture } from './testing';

const rose = productFixture({ id: 1, name: 'Роза', price: 12000, stock: 5 });
const tulip = productFixture({ id: 2, name: 'Тюльпан', price: 8000, stock: 1 });
const delivery = productFixture({ id: 3, name: 'Упаковка', price: 5000, kind: 'service', stock: 0 });

function added(state: CartState, ...steps: Array<[typeof rose, number?]>) {
  const ids = fixedIdSource(1000);
  return steps.reduce((current, [product, qty]) => {
    const result = addProduct(current, product, { qty }, ids);
    if (!result.ok) {
      throw new Error(result.error);
    }
    return result.state;
  }, state);
}

describe('adding to the receipt', () => {
  it('merges the same product into one line moved to the top, numbers and selects it', () => {
    const state = added(emptyCart(fixedIdSource(0)), [rose], [tulip], [rose]);
    expect(state.items.map((line) => [line.productId, line.qty])).toEqual([
      ['1', 2],
      ['2', 1],
    ]);
    expect(state.selectedItemId).toBe(state.items[0]?.id);
    expect(state.activeReceiptNumber).toBe('Чек 1');
    expect(state.items[0]).toMatchObject({ price: 12000, basePrice: 12000, priceListName: 'Розничный прайс' });
  });

  it('refuses more than the stock unless the caller may oversell, and keeps the line', () => {
    const ids = fixedIdSource(0);
    const once = added(emptyCart(ids), [tulip]);
    const refused = addProduct(once, tulip, {}, ids);
    expect(refused).toMatchObject({ ok: false, error: 'Товара нет в остатке. Добавление доступно только admin.' });
    expect(refused.state.items[0]?.qty).toBe(1);
    const admin = addProduct(once, tulip, { allowOutOfStock: true }, ids);
    expect(admin.ok && admin.state.items[0]?.qty).toBe(2);
  });

  it('sells services and negative-stock products past their stock', () => {
    const state = added(emptyCart(fixedIdSource(0)), [delivery], [delivery], [productFixture({ id: 4, stock: 0, allowNegativeStock: true }), 3]);
    expect(state.items.map((line) => [line.type, line.qty])).toEqual([
      ['product', 3],
      ['service', 2],
    ]);
  });

  it('keeps a bouquet at one piece', () => {
    const ids = fixedIdSource(0);
    const state = addBouquet(emptyCart(ids), { id: '9', name: 'Букет «Весна»', price: 250000 }, ids);
    const line = state.items[0];
    expect(line).toMatchObject({ type: 'bouquet', qty: 1, category: 'Готовые букеты' });
    expect(updateQty(state, line?.id ?? '', 4).items[0]?.qty).toBe(1);
  });
});

describe('editing lines', () => {
  const base = { ...emptyCart(fixedIdSource(0)), items: [lineFixture({ id: 'a', price: 10000, qty: 2, discount: 5000, stock: 3 })] };

  it('lowers the discount when the price falls below it', () => {
    expect(updatePrice(base, 'a', 2000).items[0]).toMatchObject({ price: 2000, discount: 4000 });
    expect(updatePrice(base, 'a', 1000.6).items[0]).toMatchObject({ price: 1001, discount: 2002 });
    expect(updatePrice(base, 'a', -50).items[0]).toMatchObject({ price: 0, discount: 0 });
  });

  it('runs a patched quantity through the store rule and selects the line', () => {
    const patched = updateItem({ ...base, selectedItemId: null }, 'a', { qty: 10 });
    expect(patched.items[0]?.qty).toBe(3);
    expect(patched.selectedItemId).toBe('a');
  });

  it('selects the first remaining line and drops the manual mark when the receipt empties', () => {
    const two = { ...base, items: [lineFixture({ id: 'a' }), lineFixture({ id: 'b' })], selectedItemId: 'a' };
    expect(removeItem(two, 'a').selectedItemId).toBe('b');
    const manual = { ...base, details: { ...base.details, manualReceiptDiscount: true } };
    expect(removeItem(manual, 'a').details.manualReceiptDiscount).toBe(false);
  });
});

describe('undoing a deleted line', () => {
  const three = {
    ...emptyCart(fixedIdSource(1)),
    items: [lineFixture({ id: 'a' }), lineFixture({ id: 'b', productId: '7', qty: 2, stock: 10 }), lineFixture({ id: 'c' })],
    details: { ...emptyCart(fixedIdSource(1)).details, manualReceiptDiscount: true },
  };
  const deleted = (state: CartState, id: string) => {
    const removed = removedLine(state, id);
    if (!removed) throw new Error(`no line ${id}`);
    return { removed, after: removeItem(state, id) };
  };

  it('puts the line back in its place, selected, with the manual discount mark', () => {
    const { removed, after } = deleted(three, 'b');
    const undone = restoreItem(after, removed);
    expect(undone.items.map((line) => line.id)).toEqual(['a', 'b', 'c']);
    expect(undone.selectedItemId).toBe('b');
    const { removed: last, after: empty } = deleted({ ...three, items: [lineFixture({ id: 'z' })] }, 'z');
    expect(empty.details.manualReceiptDiscount).toBe(false);
    expect(restoreItem(empty, last).details.manualReceiptDiscount).toBe(true);
  });

  it.each<[string, (state: CartState) => CartState, string[], number[]]>([
    ['a shorter receipt takes it at the end', (state) => removeItem(state, 'c'), ['a', 'b'], [1, 2]],
    ['a product added again takes the old quantity', (state) => ({ ...state, items: [lineFixture({ id: 'n', productId: '7', qty: 1, stock: 10 }), ...state.items] }), ['n', 'a', 'c'], [3, 1, 1]],
    ['a line already back is not doubled', (state) => restoreItem(state, deleted(three, 'b').removed), ['a', 'b', 'c'], [1, 2, 1]],
    ['another receipt is left alone', (state) => ({ ...state, clientSaleId: 'sale-next', items: [] }), [], []],
  ])('%s', (_name, meanwhile, ids, qtys) => {
    const { removed, after } = deleted(three, 'b');
    const undone = restoreItem(meanwhile(after), removed);
    expect(undone.items.map((line) => line.id)).toEqual(ids);
    expect(undone.items.map((line) => line.qty)).toEqual(qtys);
  });

  it('finds nothing to undo for a line that is not there', () => {
    expect(removedLine(three, 'zz')).toBeNull();
  });
});

describe('totals', () => {
  it('takes the receipt discount from the line nets and adds delivery', () => {
    const items = [lineFixture({ id: 'a', price: 30000, qty: 2, discount: 5000 }), lineFixture({ id: 'b', price: 8000 })];
    expect(cartTotals({ items, discount: 3000, deliveryAmount: 20000 })).toEqual({
      itemsTotal: 63000,
      receiptDiscount: 3000,
      cartTotal: 60000,
      deliveryAmount: 20000,
      receiptTotal: 80000,
    });
  });

  it('never lets the receipt discount take more than the goods', () => {
    const totals = cartTotals({ items: [lineFixture({ id: 'a', price: 1000 })], discount: 5000, deliveryAmount: 20000 });
    expect(totals).toMatchObject({ receiptDiscount: 1000, cartTotal: 0, receiptTotal: 20000 });
  });
});

describe('parked receipts', () => {
  it('numbers a new receipt with the smallest free number', () => {
    expect(nextReceiptNumber(['Чек 1', 'Чек 3'])).toBe('Чек 2');
    expect(nextReceiptNumber(['Чек 2', 'Без номера'])).toBe('Чек 1');
    expect(nextReceiptNumber([])).toBe('Чек 1');
  });

  it('parks the open receipt with its number and key, and starts the next number with a new key', () => {
    const ids = fixedIdSource(0);
    const open = added(emptyCart(ids), [rose]);
    const result = holdCurrentCart(open, ids);
    if (!result.ok) {
      throw new Error(result.error);
    }
    expect(result.parked).toMatchObject({ number: 'Чек 1', clientSaleId: open.clientSaleId, total: 12000, localOnly: true });
    expect(result.parked.id).toMatch(/^held-receipt-\d+-[a-z0-9]{6}$/);
    expect(result.state.items).toEqual([]);
    expect(result.state.activeReceiptNumber).toBe('Чек 2');
    expect(result.state.clientSaleId).not.toBe(open.clientSaleId);
    expect(holdCurrentCart(result.state, ids)).toMatchObject({ ok: false, error: 'Чек пустой' });
  });

  it('switches receipts by parking the open one, and restores number, key and lines', () => {
    const ids = fixedIdSource(0);
    const first = holdCurrentCart(added(emptyCart(ids), [rose]), ids);
    if (!first.ok) {
      throw new Error(first.error);
    }
    const second = added(first.state, [tulip]);
    const switched = switchToHeldReceipt(second, first.parked.id, ids);
    expect(switched.ok).toBe(true);
    expect(switched.state).toMatchObject({ activeReceiptNumber: 'Чек 1', clientSaleId: first.parked.clientSaleId });
    expect(switched.state.items.map((line) => line.productId)).toEqual(['1']);
    expect(switched.state.heldReceipts.map((held) => [held.number, held.items[0]?.productId])).toEqual([['Чек 2', '2']]);
  });

  it('puts a receipt back after a failed parking and marks synced ones', () => {
    const ids = fixedIdSource(0);
    const held = holdCurrentCart(added(emptyCart(ids), [rose]), ids);
    if (!held.ok) {
      throw new Error(held.error);
    }
    const synced = markHeldReceiptSynced(held.state, held.parked.id);
    expect(synced.heldReceipts[0]?.localOnly).toBe(false);
    const restored = restoreHeldReceipt(held.state, held.parked.id);
    expect(restored.ok && restored.state.heldReceipts).toEqual([]);
    expect(restored.state.activeReceiptNumber).toBe('Чек 1');
    expect(restoreHeldReceipt(held.state, 'missing').ok).toBe(false);
  });

  it('starts a new receipt: parks one with lines, only clears an empty one', () => {
    const ids = fixedIdSource(0);
    const withLines = openNewReceipt(added(emptyCart(ids), [rose]), ids);
    expect(withLines.ok && withLines.state.heldReceipts).toHaveLength(1);
    const empty = { ...emptyCart(ids), activeReceiptNumber: 'Чек 4' };
    const cleared = openNewReceipt(empty, ids);
    expect(cleared.state).toMatchObject({ activeReceiptNumber: 'Чек 4', heldReceipts: [] });
  });
});

describe('receipt details and clearing', () => {
  it('normalises the name and numbers a named receipt', () => {
    const ids = fixedIdSource(0);
    const named = setReceiptDetails(emptyCart(ids), { name: '  Заказ   для\tАнны ' }, ids);
    expect(named.details.name).toBe('Заказ для Анны');
    expect(named.activeReceiptNumber).toBe('Чек 1');
    expect(setReceiptDetails(emptyCart(ids), { name: 'x'.repeat(100) }, ids).details.name).toHaveLength(80);
  });

  it('clears to a new sale key and keeps the number and parked receipts', () => {
    const ids = fixedIdSource(0);
    const open = { ...added(emptyCart(ids), [rose]), discount: 500, deliveryAmount: 20000, paymentMethod: 'card' as const };
    const cleared = clearCart(open, ids);
    expect(cleared).toMatchObject({ items: [], discount: 0, deliveryAmount: 0, paymentMethod: 'cash', activeReceiptNumber: 'Чек 1' });
    expect(cleared.clientSaleId).not.toBe(open.clientSaleId);
  });
});

describe('delivery steps', () => {
  it.each<[number, 1 | -1, number]>([
    [0, 1, 1000],
    [15000, 1, 16000],
    [15500, 1, 16000],
    [15000, -1, 14000],
    [15500, -1, 15000],
    [1000, -1, 0],
    [0, -1, 0],
    [400, -1, 0],
  ])('%i stepped %i is %i', (amount, direction, expected) => {
    expect(stepDelivery(amount, direction)).toBe(expected);
  });
});
