import { describe, expect, it } from 'vitest';
import { lineDeletedEvent, receiptClearedEvent } from './controlEvents';
import { lineFixture } from './testing';

const place = { currency: 'UZS' as const, branchId: '2', registerId: '3', nowMs: 1714554000000 };

describe('control events', () => {
  it('reports a cleared receipt, "Текущий чек" when it has no number', () => {
    expect(receiptClearedEvent({ ...place, receiptNumber: null }, 3, 45000)).toEqual({
      eventType: 'receipt_cleared',
      details: {
        receiptNumber: 'Текущий чек',
        amount: 45000,
        currency: 'UZS',
        branchId: '2',
        registerId: '3',
        note: 'Чек очищен до продажи · удалено позиций: 3',
        idempotencyKey: 'receipt:Текущий чек:cleared:1714554000000',
      },
    });
  });

  it('reports a deleted line with its net amount', () => {
    const event = lineDeletedEvent({ ...place, receiptNumber: 'Чек 2' }, lineFixture({ id: 'l1', name: 'Роза', qty: 3, price: 10000, discount: 5000 }));
    expect(event.details).toMatchObject({
      productName: 'Роза',
      quantity: 3,
      amount: 25000,
      idempotencyKey: 'receipt:Чек 2:item:l1:deleted:1714554000000',
    });
  });
});
