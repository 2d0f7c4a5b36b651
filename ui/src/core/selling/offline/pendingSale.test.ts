import { describe, expect, it } from 'vitest';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { readCache } from '../../offline/cache';
import { BONUS_INSUFFICIENT, BONUS_NEEDS_CUSTOMER, CUSTOMER_NOT_CACHED, DEBT_NEEDS_CUSTOMER, recordPendingSale } from './pendingSale';

type Payment = SaleRequest['payments'][number];
const pay = (method: Payment['method'], amountBase: number, methodCode: string = method): Payment => ({
  method,
  methodCode,
  methodLabel: methodCode,
  paymentMethodId: null,
  amount: amountBase,
  currency: 'UZS',
  amountBase,
  exchangeRate: 1,
});

const sale = (change: Partial<SaleRequest> = {}): SaleRequest => ({
  clientSaleId: 'sale-abc',
  items: [
    { id: 'l1', type: 'product', productId: '5', name: 'Роза', category: 'Цветы', qty: 3, price: 20_000, basePrice: 20_000, discount: 0 },
    { id: 'l2', type: 'product', productId: '6', name: 'Упаковка', category: 'Услуги', qty: 1, price: 10_000, basePrice: 10_000, discount: 0 },
    { id: 'l3', type: 'bouquet', bouquetId: '70', name: 'Букет', category: 'Букеты', qty: 1, price: 30_000, basePrice: 30_000, discount: 0 },
  ],
  total: 115_000,
  deliveryAmount: 15_000,
  discount: 0,
  currency: 'UZS',
  bonusAccrual: 0,
  paymentMethod: 'mixed',
  payments: [pay('card', 40_000), pay('cash', 75_000)],
  cashierId: '11',
  employeeAssignments: { seller: ['11'] },
  quickWorkflow: false,
  storeId: '2',
  registerId: '3',
  shiftId: '9',
  sourceClientId: 'till-1',
  ...change,
});

// The copy as it loads from a stored one: the backend's records mapped.
const cache = () => readCache({
  products: [
    { id: 5, kind: 'product', stock: 4, availableStock: 4, availableForSource: 4, minStock: 1, status: 'active' },
    { id: 6, kind: 'service', stock: 0, status: 'active' },
    { id: 8, kind: 'product', stock: 9, availableStock: 9, availableForSource: 9, minStock: 0, status: 'active' },
  ],
  bouquets: [{ id: 70, status: 'ready' }, { id: 71, status: 'ready' }],
  sales: [
    { id: '45', number: '', total: 1 },
    { id: 'local-sale-1-aaaaaa', number: '#41', total: 1 },
  ],
  customers: [
    { id: 30, name: 'С картой', loyaltyCardId: 'k1', loyaltyBonusBalance: 5_000, bonuses: 8_000, debtBalance: 1_000 },
    { id: 31, name: 'Без карты', loyaltyBonusBalance: 0, bonuses: 2_000, debtBalance: 0 },
  ],
  shift: { id: 9, status: 'open', totals: { cash: 100, card: 0, debt: 0, total: 100, checks: 1 } },
});
const figures = (product: { id: string; stock: number; physicalStock: number; availableStock: number; status: string }) => ({
  id: product.id,
  stock: product.stock,
  physicalStock: product.physicalStock,
  availableStock: product.availableStock,
  status: product.status,
});

describe('a sale recorded offline', () => {
  it('is a pending record with the local id, the next number and the goods total, first in the journal', () => {
    const copy = cache();
    const record = recordPendingSale(copy, sale(), 'local-sale-9-zzzzzz', '2026-12-15T12:00:00.000Z');
    expect(record).toMatchObject({
      id: 'local-sale-9-zzzzzz',
      number: '46',
      clientSaleId: 'sale-abc',
      offlinePending: true,
      total: 115_000,
      goodsTotal: 100_000,
      shiftId: '9',
    });
    expect(copy.sales.map((entry) => entry.id)).toEqual(['local-sale-9-zzzzzz', '45', 'local-sale-1-aaaaaa']);
  });

  it('takes goods off the shelf (not services), marks sold bouquets and adds to the open shift', () => {
    const copy = cache();
    recordPendingSale(copy, sale({ payments: [pay('card', 40_000), pay('cash', 65_000), pay('card', 10_000, 'bonus')], customerId: '30' }), 'local-sale-9-zzzzzz', '');
    expect(copy.products.map(figures)).toEqual([
      { id: '5', stock: 1, physicalStock: 1, availableStock: 1, status: 'low_stock' },
      { id: '6', stock: 0, physicalStock: 0, availableStock: 0, status: 'active' },
      { id: '8', stock: 9, physicalStock: 9, availableStock: 9, status: 'active' },
    ]);
    expect(copy.bouquets).toEqual([{ id: 70, status: 'sold' }, { id: 71, status: 'ready' }]);
    // Bonus is not money in the drawer or the terminal.
    expect(copy.shift?.totals).toMatchObject({ cash: 65_100, card: 40_000, debt: 0, total: 100_100, checks: 2 });
  });

  it('leaves a shift other than the sale\'s alone', () => {
    const copy = cache();
    const before = structuredClone(copy.shift);
    recordPendingSale(copy, sale({ shiftId: '8' }), 'local-sale-9-zzzzzz', '');
    expect(copy.shift).toEqual(before);
  });

  it.each([
    ['debt is charged to the customer', { customerId: '31', payments: [pay('cash', 15_000), pay('debt', 100_000)] }, 31, { debtBalance: 100_000, bonuses: 2_000 }],
    ['bonus comes off the loyalty card first', { customerId: '30', payments: [pay('cash', 108_000), pay('card', 7_000, 'bonus')] }, 30, { loyaltyBonusBalance: 0, bonuses: 6_000 }],
    ['the accrual goes to the card when there is one', { customerId: '30', bonusAccrual: 2_500 }, 30, { loyaltyBonusBalance: 7_500, bonuses: 8_000 }],
    ['the accrual goes to the own bonuses otherwise', { customerId: '31', bonusAccrual: 2_500 }, 31, { loyaltyBonusBalance: 0, bonuses: 4_500 }],
  ])('%s', (_name, change: Partial<SaleRequest>, customerId, expected) => {
    const copy = cache();
    const record = recordPendingSale(copy, sale(change), 'local-sale-9-zzzzzz', '');
    expect(copy.customers.find((customer) => customer.id === String(customerId))).toMatchObject(expected);
    expect(record.bonusAccrued).toBe(change.bonusAccrual ?? 0);
  });

  it.each([
    ['bonus without a customer', { payments: [pay('cash', 100_000), pay('card', 15_000, 'bonus')] }, BONUS_NEEDS_CUSTOMER],
    ['debt without a customer', { payments: [pay('debt', 115_000)] }, DEBT_NEEDS_CUSTOMER],
    ['more bonus than card and own together', { customerId: '30', payments: [pay('cash', 101_000), pay('card', 14_000, 'bonus')] }, BONUS_INSUFFICIENT],
    ['bonus of a customer the copy does not hold', { customerId: '99', payments: [pay('cash', 114_000), pay('card', 1_000, 'bonus')] }, CUSTOMER_NOT_CACHED],
  ])('refuses %s and changes nothing', (_name, change, message) => {
    const copy = cache();
    const before = structuredClone(copy);
    expect(() => recordPendingSale(copy, sale(change), 'local-sale-9-zzzzzz', '')).toThrow(message);
    expect(copy).toEqual(before);
  });
});
