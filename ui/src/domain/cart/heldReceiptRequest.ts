import type { ParkedReceipt } from './cart';
import { lineNet, type CartLine } from './cartLine';

export interface TillIdentity {
  userId: string;
  storeId: string;
  registerId: string;
  sourceClientId: string;
}

// The backend keys products, bouquets and orders by number.
function numericId(id: string | undefined): number | undefined {
  if (id === undefined || !/^\d+$/.test(id)) {
    return undefined;
  }
  return Number(id);
}

function heldItem(line: CartLine) {
  return {
    type: line.type,
    name: line.name,
    qty: line.qty,
    price: line.price,
    discount: line.discount || 0,
    total: lineNet(line),
    productId: numericId(line.productId),
    bouquetId: numericId(line.bouquetId),
    orderId: numericId(line.orderId),
    heldReceiptId: line.heldReceiptId,
    category: line.category,
    currency: line.currency,
    exchangeRate: line.exchangeRate,
    priceCurrency: line.priceCurrency,
    discountCurrency: line.discountCurrency,
    totalCurrency: line.totalCurrency,
  };
}

// The body that parks a receipt on the backend (and reserves its stock there). Fields left
// undefined are not sent.
export function heldReceiptRequestBody(receipt: ParkedReceipt, till: TillIdentity) {
  return {
    id: receipt.id,
    clientHeldReceiptId: receipt.id,
    number: receipt.number,
    items: receipt.items.map(heldItem),
    customerId: receipt.customer?.id ?? null,
    customerName: receipt.customer?.name ?? '',
    comment: receipt.comment,
    discount: receipt.discount,
    deliveryAmount: receipt.deliveryAmount,
    courierUserId: receipt.courierUserId || undefined,
    paymentMethod: receipt.paymentMethod,
    total: receipt.total,
    userId: till.userId,
    storeId: till.storeId,
    registerId: till.registerId,
    sourceClientId: till.sourceClientId,
  };
}
