import { mapCustomer } from '../customer/customer';
import { isCurrencyCode } from '../money/currency';
import { nonNegativeMoney } from '../money/money';
import { isoTime, type IdSource } from '../shared/ids';
import { asList, asRecord, isRecord, textOr, toNumber, type JsonRecord } from '../shared/json';
import {
  freshDetails,
  newClientSaleId,
  normalisePaymentMethod,
  parkedTotal,
  pruneHeldReceipts,
  type CartState,
  type ParkedReceipt,
  type ReceiptContent,
  type ReceiptDetails,
  type ReceiptPriceListMemo,
} from './cart';
import { CART_LINE_TYPES, clampDiscount, roundedPrice, storeQuantity, type CartLine, type CartLineType } from './cartLine';

// The open receipt and the parked ones survive restarts per branch and register, in local storage.
export const WORKSPACE_VERSION = 1;
const KEY_PREFIX = 'verbix-pos-cart-workspace:v1:';

// "{branch}:{register}", each URI-encoded; none without both, and then nothing is stored.
export function workspaceScope(branchId: string | null | undefined, registerId: string | null | undefined): string | null {
  if (!branchId || !registerId) {
    return null;
  }
  return `${encodeURIComponent(branchId)}:${encodeURIComponent(registerId)}`;
}

export function workspaceKey(scope: string): string {
  return KEY_PREFIX + scope;
}

export function serialiseWorkspace(state: CartState): string {
  return JSON.stringify({ version: WORKSPACE_VERSION, ...state });
}

// Without a scope nothing can be written; that is only harmless when nothing would be lost.
export function isWorkspaceEmpty(state: Pick<CartState, 'items' | 'heldReceipts'>): boolean {
  return state.items.length === 0 && state.heldReceipts.length === 0;
}

function optionalText(record: JsonRecord, key: string): string | undefined {
  const value = record[key];
  return typeof value === 'string' || typeof value === 'number' ? String(value) : undefined;
}

function optionalNumber(record: JsonRecord, key: string): number | undefined {
  return toNumber(record[key]);
}

// A stored line, or null when it cannot be trusted: it needs a text id and name, a known type
// and finite quantity and price.
export function readStoredLine(value: unknown): CartLine | null {
  if (!isRecord(value)) {
    return null;
  }
  const { id, name, type, qty, price } = value;
  if (
    typeof id !== 'string' ||
    typeof name !== 'string' ||
    !CART_LINE_TYPES.includes(type as CartLineType) ||
    typeof qty !== 'number' ||
    !Number.isFinite(qty) ||
    typeof price !== 'number' ||
    !Number.isFinite(price)
  ) {
    return null;
  }
  const line: CartLine = {
    id,
    type: type as CartLineType,
    name,
    category: textOr(value.category),
    qty: 1,
    price: roundedPrice(price),
    basePrice: roundedPrice(optionalNumber(value, 'basePrice') ?? price),
    discount: nonNegativeMoney(optionalNumber(value, 'discount') ?? 0),
  };
  for (const key of ['productId', 'bouquetId', 'orderId', 'heldReceiptId', 'priceListName', 'serviceExecutorId', 'serviceExecutorName'] as const) {
    const text = optionalText(value, key);
    if (text !== undefined) {
      line[key] = text;
    }
  }
  for (const key of ['stock', 'exchangeRate', 'priceCurrency', 'discountCurrency', 'totalCurrency', 'promotionGiftQty', 'promotionGiftDiscount'] as const) {
    const number = optionalNumber(value, key);
    if (number !== undefined) {
      line[key] = number;
    }
  }
  if (typeof value.allowNegativeStock === 'boolean') {
    line.allowNegativeStock = value.allowNegativeStock;
  }
  if (value.priceListId === null || typeof value.priceListId === 'string') {
    line.priceListId = value.priceListId;
  }
  if (isCurrencyCode(value.currency)) {
    line.currency = value.currency;
  }
  line.qty = storeQuantity({ ...line, stock: undefined }, qty);
  return clampDiscount(line);
}

function readLines(value: unknown): CartLine[] {
  return asList(value)
    .map(readStoredLine)
    .filter((line): line is CartLine => line !== null);
}

function readDetails(value: unknown, discount: number): ReceiptDetails {
  const record = asRecord(value);
  const fresh = freshDetails();
  return {
    name: textOr(record.name),
    sellerUserId: optionalText(record, 'sellerUserId') ?? fresh.sellerUserId,
    salesChannelId: optionalText(record, 'salesChannelId') ?? fresh.salesChannelId,
    // Receipts stored before the mark existed: a discount there was typed by hand.
    manualReceiptDiscount: typeof record.manualReceiptDiscount === 'boolean' ? record.manualReceiptDiscount : discount > 0,
    quickPaymentMethodCode: optionalText(record, 'quickPaymentMethodCode') ?? fresh.quickPaymentMethodCode,
    priceList: readPriceListMemo(record.priceList),
  };
}

// A memo without a list id is no list at all; prices that are not money are dropped.
function readPriceListMemo(value: unknown): ReceiptPriceListMemo | null {
  if (!isRecord(value) || typeof value.id !== 'string' || value.id === '') {
    return null;
  }
  const prices: ReceiptPriceListMemo['prices'] = {};
  for (const [productId, entry] of Object.entries(asRecord(value.prices))) {
    const price = isRecord(entry) ? toNumber(entry.price) : undefined;
    if (productId !== '' && isRecord(entry) && price !== undefined && price >= 0) {
      prices[productId] = { price: Math.round(price), listed: entry.listed === true };
    }
  }
  return { id: value.id, name: textOr(value.name) || value.id, prices };
}

function readTime(value: unknown, ids: IdSource): string {
  return typeof value === 'string' && !Number.isNaN(Date.parse(value)) ? value : isoTime(ids.now());
}

function readContent(record: JsonRecord): ReceiptContent {
  return {
    items: readLines(record.items),
    customer: isRecord(record.customer) ? mapCustomer(record.customer) : null,
    comment: textOr(record.comment),
    discount: Math.max(0, toNumber(record.discount) ?? 0),
    deliveryAmount: nonNegativeMoney(toNumber(record.deliveryAmount) ?? 0),
    courierUserId: optionalText(record, 'courierUserId') ?? null,
    paymentMethod: normalisePaymentMethod(record.paymentMethod),
  };
}

function readClientSaleId(value: unknown, ids: IdSource): string {
  return typeof value === 'string' && value.trim() !== '' ? value : newClientSaleId(ids);
}

function readParked(value: unknown, ids: IdSource): ParkedReceipt | null {
  const record = asRecord(value);
  if (typeof record.id !== 'string' || typeof record.number !== 'string') {
    return null;
  }
  const content = readContent(record);
  if (content.items.length === 0) {
    return null;
  }
  return {
    ...content,
    id: record.id,
    number: record.number,
    clientSaleId: readClientSaleId(record.clientSaleId, ids),
    details: readDetails(record.details, content.discount),
    total: parkedTotal(content),
    createdAt: readTime(record.createdAt, ids),
    localOnly: record.localOnly !== false,
  };
}

// The stored workspace, repaired line by line; null when there is none or it was written by
// another version (the caller then starts an empty cart).
export function parseWorkspace(text: string | null, ids: IdSource): CartState | null {
  if (!text) {
    return null;
  }
  let json: unknown;
  try {
    json = JSON.parse(text);
  } catch {
    return null;
  }
  const record = asRecord(json);
  if (record.version !== WORKSPACE_VERSION) {
    return null;
  }
  const content = readContent(record);
  const selected = typeof record.selectedItemId === 'string' ? record.selectedItemId : null;
  const number = optionalText(record, 'activeReceiptNumber');
  return {
    ...content,
    details: readDetails(record.details, content.discount),
    clientSaleId: readClientSaleId(record.clientSaleId, ids),
    heldReceipts: pruneHeldReceipts(
      asList(record.heldReceipts)
        .map((entry) => readParked(entry, ids))
        .filter((receipt): receipt is ParkedReceipt => receipt !== null),
    ),
    activeReceiptNumber: number && number.trim() !== '' ? number : null,
    activeReceiptOpenedAt: readTime(record.activeReceiptOpenedAt, ids),
    selectedItemId: content.items.some((line) => line.id === selected) ? selected : (content.items[0]?.id ?? null),
  };
}
