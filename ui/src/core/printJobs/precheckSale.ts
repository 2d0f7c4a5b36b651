import { cartTotals, type ReceiptContent } from '../../domain/cart/cart';
import type { CartLine } from '../../domain/cart/cartLine';
import type { PrecheckSale } from './receiptPrinting';

export interface PrecheckPlace {
  cashierId: string;
  storeId: string;
  registerId: string;
  shiftId: string | null;
  currency: string;
}

function precheckLine(line: CartLine) {
  const keep = <K extends keyof CartLine>(key: K) => (line[key] === undefined ? {} : { [key]: line[key] });
  return {
    id: line.id,
    type: line.type,
    name: line.name,
    qty: line.qty,
    price: line.price,
    discount: line.discount,
    category: line.category,
    ...keep('productId'),
    ...keep('bouquetId'),
    ...keep('orderId'),
    ...keep('heldReceiptId'),
    ...keep('currency'),
    ...keep('exchangeRate'),
    ...keep('priceCurrency'),
    ...keep('discountCurrency'),
    ...keep('totalCurrency'),
  };
}

// The open receipt as a sale that has not happened: no number and no payments yet. Its id tells
// it from a real sale in the print queue and on paper.
export function precheckSale(cart: Pick<ReceiptContent, 'items' | 'customer' | 'discount' | 'deliveryAmount'>, place: PrecheckPlace, now: Date): PrecheckSale {
  const totals = cartTotals(cart);
  return {
    id: `PRE-${now.getTime()}`,
    items: cart.items.map(precheckLine),
    ...(cart.customer ? { customerId: cart.customer.id, customer: cart.customer } : {}),
    total: totals.receiptTotal,
    goodsTotal: totals.cartTotal,
    deliveryAmount: totals.deliveryAmount,
    discount: totals.receiptDiscount,
    currency: place.currency,
    paymentMethod: 'cash',
    payments: [],
    cashierId: place.cashierId,
    storeId: place.storeId,
    registerId: place.registerId,
    shiftId: place.shiftId,
    createdAt: now.toISOString(),
  };
}
