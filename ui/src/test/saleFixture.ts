import { buildSaleRequest, type SaleRequest } from '../domain/checkout/saleRequest';
import { DEFAULT_CURRENCY_CONFIG } from '../domain/money/currency';

// The sale the selling client's tests send: two roses for 100 000, paid in cash.
export function saleFixture(change: { printTargetDeviceId?: string | null; cash?: number } = {}): SaleRequest {
  return buildSaleRequest({
    clientSaleId: 'sale-1',
    lines: [{ id: 'l1', type: 'product', productId: '5', name: 'Роза', category: 'Цветы', qty: 2, price: 50_000, basePrice: 50_000, discount: 0 }],
    currencyContext: { config: DEFAULT_CURRENCY_CONFIG, receiptCurrency: 'UZS' },
    totals: { receiptTotal: 100_000, deliveryAmount: 0, receiptDiscount: 0 },
    currency: 'UZS',
    customerId: null,
    bonusAccrual: 0,
    salesChannel: null,
    paymentMethod: 'cash',
    payments: [{ method: 'cash', methodCode: 'cash', methodLabel: 'Наличные', paymentMethodId: '1', amount: change.cash ?? 100_000, currency: 'UZS', amountBase: 100_000, exchangeRate: 1 }],
    cashierId: '11',
    sellerId: null,
    courierUserId: null,
    quickWorkflow: false,
    storeId: '2',
    registerId: '3',
    shiftId: '9',
    sourceClientId: 'till-1',
    printTargetDeviceId: change.printTargetDeviceId ?? null,
    telegramRequestId: null,
  });
}
