import { describe, expect, it } from 'vitest';
import { cartTotals } from '../cart/cart';
import { lineFixture } from '../cart/testing';
import { DEFAULT_CURRENCY_CONFIG } from '../money/currency';
import { buildPaymentLine, kindOfMethod, type PaymentContext } from './paymentLine';
import { BUILT_IN_PAYMENT_METHODS } from './paymentMethods';
import { compareReplay, EARLIER_SALE_STANDS, storedSaleOfConflict } from './replayComparison';
import { mapSale, readSaleAnswer } from './saleRecord';
import { buildSaleRequest, type SaleRequest, type SaleRequestInput } from './saleRequest';

const cash = kindOfMethod(BUILT_IN_PAYMENT_METHODS[0]!);
const card = kindOfMethod(BUILT_IN_PAYMENT_METHODS[1]!);
const lines = [
  lineFixture({ id: 'product-7-1-abcdef', productId: '7', name: 'Роза', price: 12000, qty: 5, discount: 2000 }),
  lineFixture({ id: 'product-9-1-abcdef', productId: '9', name: 'Лента', price: 3000 }),
];
const paymentContext = (total: number): PaymentContext => ({ config: DEFAULT_CURRENCY_CONFIG, totals: [], total });

function input(fields: Partial<SaleRequestInput>): SaleRequestInput {
  const totals = cartTotals({ items: lines, discount: 1000, deliveryAmount: 0 });
  return {
    clientSaleId: 'sale-1',
    lines,
    currencyContext: { config: DEFAULT_CURRENCY_CONFIG, receiptCurrency: 'UZS' },
    totals,
    currency: 'UZS',
    customerId: null,
    bonusAccrual: 0,
    salesChannel: null,
    paymentMethod: 'cash',
    payments: [buildPaymentLine(cash, 70000, 'UZS', paymentContext(totals.receiptTotal))],
    cashierId: '1',
    sellerId: null,
    courierUserId: '44',
    quickWorkflow: false,
    storeId: '2',
    registerId: '3',
    shiftId: '15',
    sourceClientId: 'client-1',
    printTargetDeviceId: null,
    telegramRequestId: null,
    ...fields,
  };
}

describe('sale request', () => {
  it('lists the fields in the documented order and leaves absent ones out', () => {
    const request = buildSaleRequest(input({}));
    expect(Object.keys(request)).toEqual([
      'clientSaleId',
      'items',
      'total',
      'deliveryAmount',
      'discount',
      'currency',
      'bonusAccrual',
      'paymentMethod',
      'payments',
      'cashierId',
      'employeeAssignments',
      'quickWorkflow',
      'storeId',
      'registerId',
      'shiftId',
      'sourceClientId',
    ]);
    expect(request).toMatchObject({ total: 60000, discount: 1000, deliveryAmount: 0, employeeAssignments: { seller: ['1'] } });
  });

  it('recomputes line currency figures and keeps lines in receipt order', () => {
    const [rose] = buildSaleRequest(input({})).items;
    expect(rose).toMatchObject({ id: 'product-7-1-abcdef', productId: '7', qty: 5, price: 12000, discount: 2000, currency: 'UZS', exchangeRate: 1, totalCurrency: 58000 });
    expect(Object.keys(rose ?? {}).slice(0, 3)).toEqual(['id', 'type', 'productId']);
  });

  it('sends the tendered cash with the total as base', () => {
    expect(buildSaleRequest(input({})).payments).toEqual([expect.objectContaining({ amount: 70000, amountBase: 60000 })]);
  });

  it('names the courier only with a delivery cost, and a remote print only with a target', () => {
    const delivered = buildSaleRequest(
      input({
        totals: cartTotals({ items: lines, discount: 0, deliveryAmount: 20000 }),
        sellerId: '8',
        customerId: '5',
        salesChannel: { id: 'instagram', name: 'Instagram' },
        printTargetDeviceId: 'device-1',
        telegramRequestId: 'tg-3',
      }),
    );
    expect(delivered).toMatchObject({
      customerId: '5',
      salesChannelId: 'instagram',
      employeeAssignments: { seller: ['8'], courier: ['44'] },
      printRequest: { enabled: true, targetDeviceId: 'device-1' },
      telegramRequestId: 'tg-3',
    });
    expect(delivered.items.map((item) => item.courierId)).toEqual(['44', '44']);
    const carried = buildSaleRequest(input({}));
    expect(carried.employeeAssignments).toEqual({ seller: ['1'] });
    expect(carried.items.some((item) => 'courierId' in item)).toBe(false);
  });
});

describe('the answer and its replay', () => {
  const request = buildSaleRequest(input({}));
  // The sale as the backend stores a request: its own ids, numeric product ids.
  const storedAs = (fields: Record<string, unknown>, sent: SaleRequest = request) =>
    mapSale({
      id: 101,
      total: sent.total,
      items: sent.items.map((item, index) => ({ ...item, id: 500 + index, productId: Number(item.productId) })),
      payments: sent.payments,
      ...fields,
    });

  it('accepts a replay of this very sale, payments in any order', () => {
    expect(compareReplay(request, storedAs({}))).toEqual({ matches: true });
    const split = buildSaleRequest(
      input({ payments: [buildPaymentLine(card, 40000, 'UZS', paymentContext(60000)), buildPaymentLine(cash, 20000, 'UZS', paymentContext(60000))] }),
    );
    expect(compareReplay(split, storedAs({ payments: [...split.payments].reverse() }, split))).toEqual({ matches: true });
  });

  it('refuses an earlier, different sale: a card payment of 120 000 answering a cash payment of 60 000', () => {
    const earlier = storedAs({
      total: 120000,
      payments: [{ method: 'card', methodCode: 'uzcard', amount: 120000, amountBase: 120000, currency: 'UZS' }],
      items: [...request.items, { id: 502, type: 'product', productId: 11, name: 'Пион', qty: 1, price: 59000, discount: 0 }],
    });
    expect(compareReplay(request, earlier)).toEqual({ matches: false, differences: ['total', 'payments', 'lines'] });
    expect(EARLIER_SALE_STANDS.title).toBe('Чек уже проведён ранее');
  });

  it.each<[string, Record<string, unknown>]>([
    ['another quantity', { items: request.items.map((item, index) => (index === 0 ? { ...item, qty: 4 } : item)) }],
    ['another line discount', { items: request.items.map((item, index) => (index === 0 ? { ...item, discount: 0 } : item)) }],
    ['another product', { items: request.items.map((item, index) => (index === 1 ? { ...item, productId: 10 } : item)) }],
  ])('notices %s', (_name, fields) => {
    expect(compareReplay(request, storedAs(fields))).toEqual({ matches: false, differences: ['lines'] });
  });

  it('reads the stored sale of a refused reused key', () => {
    expect(storedSaleOfConflict({ code: 'SALE_KEY_REUSED', sale: { id: 101, total: 120000 } })?.total).toBe(120000);
    expect(storedSaleOfConflict({ code: 'SALE_KEY_REUSED' })).toBeNull();
  });

  it('fails a print that was asked for and not queued, and an answer without a sale', () => {
    expect(readSaleAnswer({ sale: { id: 1 } }, true)).toMatchObject({
      ok: false,
      status: 503,
      code: 'PRINT_JOB_NOT_CONFIRMED',
      message: 'Сервер не подтвердил создание задания печати. Корзина сохранена — повторите оплату; дубль продажи не создастся.',
    });
    expect(readSaleAnswer({ sale: { id: 1 }, printJobError: { code: 'NO_AGENT', message: 'касса не в сети' } }, true)).toMatchObject({
      code: 'NO_AGENT',
      message: 'Сервер не подтвердил очередь печати: касса не в сети',
    });
    expect(readSaleAnswer({ replayed: true }, false)).toMatchObject({ ok: false, message: 'Ответ сервера не содержит продажу' });
    expect(readSaleAnswer({ sale: { id: 1 }, replayed: true }, false)).toMatchObject({ ok: true, answer: { replayed: true } });
  });
});

describe('sale record', () => {
  it('fills the documented defaults', () => {
    const sale = mapSale({
      id: 5,
      total: 120000,
      deliveryAmount: 20000,
      items: [{ id: 1, qty: 2, price: 30000, total: 55000, currency: 'usd', exchangeRate: 0 }],
      payments: [
        { method: 'cash', amount: 50000 },
        { method: 'card', amount: 70000, currency: 'UZS' },
      ],
    });
    expect(sale).toMatchObject({
      goodsTotal: 100000,
      salesChannelId: 'store',
      salesChannelName: 'Магазин',
      paymentMethod: 'mixed',
      currency: 'UZS',
      payments: [{ amountBase: 50000, exchangeRate: 1 }, { amountBase: 70000 }],
      items: [{ discount: 5000, currency: 'USD' }],
    });
    expect(sale.items[0]).not.toHaveProperty('exchangeRate');
  });
});
