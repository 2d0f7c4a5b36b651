import { describe, expect, it } from 'vitest';
import { mapCustomer } from '../customer/customer';
import { freshDetails, type ParkedReceipt } from './cart';
import { heldReceiptRequestBody } from './heldReceiptRequest';
import { filterParkedReceipts, parkedReceiptsHeader, receiptCountLabel } from './parkedReceiptList';
import { lineFixture } from './testing';

function parked(id: string, fields: Partial<ParkedReceipt>): ParkedReceipt {
  return {
    id,
    number: `Чек ${id}`,
    clientSaleId: `sale-${id}`,
    items: [],
    customer: null,
    comment: '',
    discount: 0,
    deliveryAmount: 0,
    courierUserId: null,
    paymentMethod: 'cash',
    details: freshDetails(),
    total: 0,
    createdAt: '2024-05-01T09:00:00.000Z',
    localOnly: true,
    ...fields,
  };
}

const receipts = [
  parked('1', { items: [lineFixture({ id: 'a', name: 'Роза Ёлочная', productId: '17' })], total: 12000, createdAt: '2024-05-01T09:00:00Z' }),
  parked('2', {
    customer: mapCustomer({ id: 5, name: 'Анна', phone: '+998 (90) 123 45 67' }),
    comment: 'Доставка к 18:00',
    total: 30000,
    createdAt: '2024-05-01T10:00:00Z',
  }),
];

describe('parked receipts window', () => {
  it.each<[string, string[]]>([
    ['', ['2', '1']],
    ['елочная', ['1']],
    ['РОЗА 17', ['1']],
    ['901234567', ['2']],
    ['анна доставка', ['2']],
    ['анна роза', []],
  ])('search %j finds %j, newest first', (query, expected) => {
    expect(filterParkedReceipts(receipts, query).map((receipt) => receipt.id)).toEqual(expected);
  });

  it.each<[number, string]>([
    [1, '1 чек'],
    [2, '2 чека'],
    [5, '5 чеков'],
    [11, '11 чеков'],
    [14, '14 чеков'],
    [21, '21 чек'],
    [22, '22 чека'],
    [112, '112 чеков'],
  ])('counts %s as %s', (count, label) => {
    expect(receiptCountLabel(count)).toBe(label);
  });

  it('heads the list with the count and the sum of totals', () => {
    expect(parkedReceiptsHeader(receipts)).toEqual({ count: '2 чека', total: '42 000 сум' });
  });
});

describe('parking on the backend', () => {
  it('sends numeric source ids, line totals and leaves an empty courier out', () => {
    const receipt = parked('h', {
      items: [lineFixture({ id: 'a', productId: '17', price: 12000, qty: 2, discount: 4000 }), lineFixture({ id: 'b', type: 'bouquet', bouquetId: 'local-9' })],
      customer: mapCustomer({ id: 5, name: 'Анна' }),
      total: 30000,
    });
    const body = JSON.parse(JSON.stringify(heldReceiptRequestBody(receipt, { userId: '1', storeId: '2', registerId: '3', sourceClientId: 'c' }))) as Record<string, unknown>;
    expect(body).toMatchObject({ id: 'h', clientHeldReceiptId: 'h', customerId: '5', customerName: 'Анна', total: 30000, storeId: '2' });
    expect(body).not.toHaveProperty('courierUserId');
    expect(body.items).toEqual([
      expect.objectContaining({ productId: 17, total: 20000, discount: 4000 }),
      expect.not.objectContaining({ bouquetId: expect.anything() as unknown }),
    ]);
  });
});
