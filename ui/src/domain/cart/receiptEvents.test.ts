import { describe, expect, it } from 'vitest';
import type { CartLine } from './cartLine';
import { lineDeletedEvent, receiptClearedEvent } from './receiptEvents';

const AT = Date.parse('2026-12-18T10:00:00Z');
const PLACE = { currency: 'UZS' as const, branchId: '2', registerId: '3', at: AT };

const line = (id: string, qty: number, price: number, discount = 0): CartLine => ({
  id,
  type: 'product',
  productId: id,
  name: `Роза ${id}`,
  category: 'Розы',
  qty,
  price,
  basePrice: price,
  discount,
  priceListId: null,
  priceListName: 'Розничный прайс',
});

describe('a cleared receipt', () => {
  it.each([
    ['numbered, with delivery and a receipt discount', 'Чек 4', { items: [line('1', 2, 10_000), line('2', 1, 5_000)], discount: 3_000, deliveryAmount: 15_000 }, 'Чек 4', 37_000, 2],
    ['without a number yet', null, { items: [line('1', 1.5, 9_999)], discount: 0, deliveryAmount: 0 }, 'Текущий чек', 14_999, 1],
  ])('%s', (_case, receiptNumber, receipt, expectedNumber, amount, count) => {
    expect(receiptClearedEvent(receipt, { ...PLACE, receiptNumber })).toEqual({
      eventType: 'receipt_cleared',
      details: {
        receiptNumber: expectedNumber,
        amount,
        currency: 'UZS',
        branchId: '2',
        registerId: '3',
        note: `Чек очищен до продажи · удалено позиций: ${count}`,
        idempotencyKey: `receipt:${expectedNumber}:cleared:${AT}`,
      },
    });
  });

  it('an empty receipt is not reported', () => {
    expect(receiptClearedEvent({ items: [], discount: 0, deliveryAmount: 20_000 }, { ...PLACE, receiptNumber: 'Чек 1' })).toBeNull();
  });
});

describe('a deleted line', () => {
  it('reports the line net, not its gross, under a key naming the line', () => {
    expect(lineDeletedEvent(line('501', 3, 12_000, 6_000), { ...PLACE, receiptNumber: 'Чек 2' })).toEqual({
      eventType: 'receipt_item_deleted',
      details: {
        receiptNumber: 'Чек 2',
        productName: 'Роза 501',
        quantity: 3,
        amount: 30_000,
        currency: 'UZS',
        branchId: '2',
        registerId: '3',
        note: 'Позиция удалена кассиром из открытого чека',
        idempotencyKey: `receipt:Чек 2:item:501:deleted:${AT}`,
      },
    });
  });
});
