import { describe, expect, it } from 'vitest';
import { fixedIdSource } from '../shared/ids';
import { addProduct, emptyCart, holdCurrentCart } from './cart';
import { isWorkspaceEmpty, parseWorkspace, serialiseWorkspace, workspaceKey, workspaceScope } from './cartWorkspace';
import { productFixture } from './testing';

const ids = fixedIdSource(Date.parse('2024-05-01T09:00:00Z'));

describe('cart workspace scope', () => {
  it('is branch and register, URI-encoded, and nothing without both', () => {
    expect(workspaceScope('7', 'касса 1')).toBe('7:%D0%BA%D0%B0%D1%81%D1%81%D0%B0%201');
    expect(workspaceKey('7:2')).toBe('verbix-pos-cart-workspace:v1:7:2');
    expect(workspaceScope('7', null)).toBeNull();
    expect(workspaceScope('', '2')).toBeNull();
  });

  it('may go unwritten only when nothing would be lost', () => {
    expect(isWorkspaceEmpty(emptyCart(ids))).toBe(true);
  });
});

describe('saving and loading the workspace', () => {
  it('restores an open receipt and a parked one as they were', () => {
    const first = addProduct(emptyCart(ids), productFixture({ id: 1, price: 12000 }), { qty: 2 }, ids);
    const held = first.ok ? holdCurrentCart(first.state, ids) : null;
    if (!held?.ok) {
      throw new Error('setup');
    }
    const second = addProduct(held.state, productFixture({ id: 2, price: 8000 }), {}, ids);
    if (!second.ok) {
      throw new Error(second.error);
    }
    const state = { ...second.state, comment: 'Позвонить', deliveryAmount: 20000 };
    expect(parseWorkspace(serialiseWorkspace(state), ids)).toEqual(state);
  });

  it.each<[string, string | null]>([
    ['nothing stored', null],
    ['another version', JSON.stringify({ version: 2, items: [] })],
    ['not JSON', '{"version":1'],
  ])('starts empty on %s', (_name, text) => {
    expect(parseWorkspace(text, ids)).toBeNull();
  });

  it('repairs what it can and drops what it cannot trust', () => {
    const stored = {
      version: 1,
      items: [
        { id: 'a', name: 'Роза', type: 'product', qty: 1.23456, price: 999.5, discount: 5000 },
        { id: 'b', name: 'Без количества', type: 'product', qty: 'много', price: 1000 },
        { id: 'c', name: 'Чужой тип', type: 'gift', qty: 1, price: 1000 },
        { id: 'd', name: 'Букет', type: 'bouquet', qty: 3, price: 250000 },
        { name: 'Без id', type: 'product', qty: 1, price: 1 },
      ],
      heldReceipts: [
        { id: 'h1', number: 'Чек 3', items: [{ id: 'x', name: 'Тюльпан', type: 'product', qty: 2, price: 8000 }], total: 1 },
        { id: 'h1', number: 'Чек 5', items: [{ id: 'y', name: 'Дубль', type: 'product', qty: 1, price: 1 }] },
        { id: 'h2', number: 'Чек 2', items: [{ id: 'z', name: 'Пустой', type: 'product', qty: 'x', price: 1 }] },
        { id: 'h3', number: 'Чек 1', items: [{ id: 'w', name: 'Ирис', type: 'product', qty: 1, price: 5000 }], discount: 500 },
      ],
      selectedItemId: 'gone',
      discount: 700,
      paymentMethod: 'crypto',
      activeReceiptOpenedAt: 'вчера',
    };
    const state = parseWorkspace(JSON.stringify(stored), ids);
    expect(state?.items.map((line) => [line.id, line.qty, line.price, line.discount])).toEqual([
      ['a', 1.235, 1000, 1235],
      ['d', 1, 250000, 0],
    ]);
    expect(state?.selectedItemId).toBe('a');
    expect(state?.paymentMethod).toBe('cash');
    expect(state?.clientSaleId).toMatch(/^sale-/);
    expect(state?.activeReceiptOpenedAt).toBe('2024-05-01T09:00:00.000Z');
    // Stored before the mark existed: a discount there was typed by hand.
    expect(state?.details.manualReceiptDiscount).toBe(true);
    expect(state?.heldReceipts.map((receipt) => [receipt.id, receipt.number, receipt.total])).toEqual([
      ['h3', 'Чек 1', 4500],
      ['h1', 'Чек 3', 16000],
    ]);
  });
});
