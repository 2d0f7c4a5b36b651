import type { Product } from '../catalog/product';
import type { Customer } from '../customer/customer';
import { nonNegativeMoney, normaliseQuantity, sumMoney, type Money } from '../money/money';
import { isoTime, newClientId, newLocalId, type IdSource } from '../shared/ids';
import {
  clampDiscount,
  isBouquetLine,
  lineFromBouquet,
  lineFromProduct,
  lineNet,
  roundedPrice,
  storeQuantity,
  type BouquetForSale,
  type CartLine,
} from './cartLine';
import { RECEIPT_PAYMENT_METHODS, type ReceiptPaymentMethod } from '../checkout/paymentMethodList';
import { compareReceiptNumbers, nextReceiptNumber } from './receiptNumbers';

export { RECEIPT_PAYMENT_METHODS, type ReceiptPaymentMethod };

export interface ReceiptDetails {
  name: string;
  sellerUserId: string | null;
  salesChannelId: string | null;
  // Set once the cashier typed the receipt discount; loyalty rules then leave it alone.
  manualReceiptDiscount: boolean;
  quickPaymentMethodCode: string | null;
  // The receipt's price list as the till last knew it: a reload or a parked receipt keeps it.
  priceList: ReceiptPriceListMemo | null;
}

export interface ReceiptPriceListMemo {
  id: string;
  name: string;
  // Effective price per product of the receipt; `listed` when the list itself had a row for it.
  prices: Record<string, { price: Money; listed: boolean }>;
}

// What the open receipt and a parked one share.
export interface ReceiptContent {
  items: CartLine[];
  customer: Customer | null;
  comment: string;
  discount: Money;
  deliveryAmount: Money;
  courierUserId: string | null;
  paymentMethod: ReceiptPaymentMethod;
}

export interface ParkedReceipt extends ReceiptContent {
  id: string;
  number: string;
  clientSaleId: string;
  details: ReceiptDetails;
  // Cart total plus delivery.
  total: Money;
  // When the receipt was opened.
  createdAt: string;
  // True while the backend does not hold it.
  localOnly: boolean;
}

export interface CartState extends ReceiptContent {
  details: ReceiptDetails;
  // Idempotency key of the sale this receipt becomes; kept across failed attempts.
  clientSaleId: string;
  heldReceipts: ParkedReceipt[];
  activeReceiptNumber: string | null;
  activeReceiptOpenedAt: string;
  selectedItemId: string | null;
}

export type CartResult = { ok: true; state: CartState } | { ok: false; error: string; state: CartState };

export const OUT_OF_STOCK_ERROR = 'Товара нет в остатке. Добавление доступно только admin.';
export const EMPTY_RECEIPT_ERROR = 'Чек пустой';
export const PARKED_RECEIPT_MISSING_ERROR = 'Отложенный чек не найден';
const RECEIPT_NAME_LIMIT = 80;

export function freshDetails(): ReceiptDetails {
  return { name: '', sellerUserId: null, salesChannelId: null, manualReceiptDiscount: false, quickPaymentMethodCode: null, priceList: null };
}

export function newClientSaleId(ids: IdSource): string {
  return newClientId('sale', ids);
}

function emptyContent(): ReceiptContent {
  return { items: [], customer: null, comment: '', discount: 0, deliveryAmount: 0, courierUserId: null, paymentMethod: 'cash' };
}

export function emptyCart(ids: IdSource): CartState {
  return {
    ...emptyContent(),
    details: freshDetails(),
    clientSaleId: newClientSaleId(ids),
    heldReceipts: [],
    activeReceiptNumber: null,
    activeReceiptOpenedAt: isoTime(ids.now()),
    selectedItemId: null,
  };
}

export function normalisePaymentMethod(value: unknown): ReceiptPaymentMethod {
  return RECEIPT_PAYMENT_METHODS.find((method) => method === value) ?? 'cash';
}

export interface CartTotals {
  // Sum of line nets, before the receipt discount; also the most the receipt discount can be.
  itemsTotal: Money;
  receiptDiscount: Money;
  cartTotal: Money;
  deliveryAmount: Money;
  // What the customer pays.
  receiptTotal: Money;
}

export function cartTotals(content: Pick<ReceiptContent, 'items' | 'discount' | 'deliveryAmount'>): CartTotals {
  const itemsTotal = sumMoney(content.items.map(lineNet));
  const requested = nonNegativeMoney(content.discount);
  const cartTotal = Math.max(0, itemsTotal - requested);
  const deliveryAmount = nonNegativeMoney(content.deliveryAmount);
  return {
    itemsTotal,
    receiptDiscount: itemsTotal - cartTotal,
    cartTotal,
    deliveryAmount,
    receiptTotal: cartTotal + deliveryAmount,
  };
}

export function isCartEmpty(state: Pick<CartState, 'items'>): boolean {
  return state.items.length === 0;
}

// Collapses whitespace, trims and cuts to the label's length.
export function normaliseReceiptName(name: string): string {
  return name.replace(/\s+/g, ' ').trim().slice(0, RECEIPT_NAME_LIMIT);
}

function withReceiptNumber(state: CartState, ids: IdSource): CartState {
  const numbered = state.activeReceiptNumber
    ? state
    : { ...state, activeReceiptNumber: nextReceiptNumber(state.heldReceipts.map((receipt) => receipt.number)) };
  return numbered.activeReceiptOpenedAt ? numbered : { ...numbered, activeReceiptOpenedAt: isoTime(ids.now()) };
}

export interface AddProductOptions {
  // The caller's permission to sell past the stock (the branch policy, or an admin).
  allowOutOfStock?: boolean;
  qty?: number;
}

export function addProduct(state: CartState, product: Product, options: AddProductOptions, ids: IdSource): CartResult {
  const added = normaliseQuantity(options.qty ?? 1);
  const existing = state.items.find((line) => !isBouquetLine(line) && line.productId === product.id);
  const quantity = normaliseQuantity((existing?.qty ?? 0) + added);
  const mayOversell = product.kind === 'service' || product.allowNegativeStock;
  if (!options.allowOutOfStock && !mayOversell && quantity > product.stock) {
    return { ok: false, error: OUT_OF_STOCK_ERROR, state };
  }
  const line: CartLine = existing
    ? clampDiscount({ ...existing, qty: quantity, stock: product.stock, allowNegativeStock: product.allowNegativeStock })
    : lineFromProduct(product, added, ids);
  const others = state.items.filter((item) => item.id !== line.id);
  return { ok: true, state: withReceiptNumber({ ...state, items: [line, ...others], selectedItemId: line.id }, ids) };
}

export function addBouquet(state: CartState, bouquet: BouquetForSale, ids: IdSource): CartState {
  const line = lineFromBouquet(bouquet, ids);
  return withReceiptNumber({ ...state, items: [line, ...state.items], selectedItemId: line.id }, ids);
}

export type LinePatch = Partial<Omit<CartLine, 'id'>>;

// A patch with the store's rules: quantity through the quantity rule, price whole and not
// negative, the discount clamped to the new gross.
export function patchLine(line: CartLine, patch: LinePatch): CartLine {
  const merged: CartLine = { ...line, ...patch, id: line.id };
  if (patch.qty !== undefined) {
    merged.qty = storeQuantity(merged, patch.qty);
  }
  if (patch.price !== undefined) {
    merged.price = roundedPrice(patch.price);
  }
  return clampDiscount(merged);
}

export function updateItem(state: CartState, id: string, patch: LinePatch): CartState {
  if (!state.items.some((line) => line.id === id)) {
    return state;
  }
  return {
    ...state,
    items: state.items.map((line) => (line.id === id ? patchLine(line, patch) : line)),
    selectedItemId: id,
  };
}

// Several lines at once (price lists, gifts); the selection stays.
export function updateItems(state: CartState, patches: ReadonlyArray<{ id: string; patch: LinePatch }>): CartState {
  if (patches.length === 0) {
    return state;
  }
  const byId = new Map(patches.map(({ id, patch }) => [id, patch]));
  return {
    ...state,
    items: state.items.map((line) => {
      const patch = byId.get(line.id);
      return patch ? patchLine(line, patch) : line;
    }),
  };
}

export function updateQty(state: CartState, id: string, qty: number): CartState {
  return updateItem(state, id, { qty });
}

export function updatePrice(state: CartState, id: string, price: number): CartState {
  return updateItem(state, id, { price });
}

export function selectItem(state: CartState, id: string | null): CartState {
  return { ...state, selectedItemId: id };
}

// A receipt that becomes empty drops its manual-discount mark, so loyalty rules apply again.
export function removeItem(state: CartState, id: string): CartState {
  const items = state.items.filter((line) => line.id !== id);
  const selectedItemId = state.selectedItemId === id ? (items[0]?.id ?? null) : state.selectedItemId;
  const details = items.length === 0 ? { ...state.details, manualReceiptDiscount: false } : state.details;
  return { ...state, items, selectedItemId, details };
}

// What an undo needs to put a deleted line back where it was, on the receipt it left.
export interface RemovedLine {
  line: CartLine;
  index: number;
  clientSaleId: string;
  manualReceiptDiscount: boolean;
}

export function removedLine(state: CartState, id: string): RemovedLine | null {
  const index = state.items.findIndex((line) => line.id === id);
  const line = state.items[index];
  if (!line) {
    return null;
  }
  return { line, index, clientSaleId: state.clientSaleId, manualReceiptDiscount: state.details.manualReceiptDiscount };
}

// Undoing a deletion. A receipt that was sold, cleared or parked since is another receipt and
// stays as it is; a product added again meanwhile takes the old quantity onto its new line.
export function restoreItem(state: CartState, removed: RemovedLine): CartState {
  if (state.clientSaleId !== removed.clientSaleId || state.items.some((line) => line.id === removed.line.id)) {
    return state;
  }
  const details = removed.manualReceiptDiscount ? { ...state.details, manualReceiptDiscount: true } : state.details;
  const { productId } = removed.line;
  const again = productId === undefined ? undefined : state.items.find((line) => line.type !== 'bouquet' && line.productId === productId);
  if (again) {
    return { ...updateItem(state, again.id, { qty: again.qty + removed.line.qty }), details };
  }
  const items = [...state.items];
  items.splice(Math.min(removed.index, items.length), 0, removed.line);
  return { ...state, items, selectedItemId: removed.line.id, details };
}

export function setDiscount(state: CartState, amount: number): CartState {
  return { ...state, discount: Math.max(0, Number.isFinite(amount) ? amount : 0) };
}

export function setDeliveryAmount(state: CartState, amount: number): CartState {
  return { ...state, deliveryAmount: nonNegativeMoney(amount) };
}

// Delivery moves in whole thousands at the counter; a typed odd amount steps to the next
// thousand in that direction first (15 500 up is 16 000, down 15 000).
export const DELIVERY_STEP = 1000;

export function stepDelivery(amount: number, direction: 1 | -1): number {
  const thousands = amount / DELIVERY_STEP;
  const next = direction > 0 ? Math.floor(thousands) + 1 : Math.ceil(thousands) - 1;
  return Math.max(0, next * DELIVERY_STEP);
}

export function setCourierUserId(state: CartState, id: string | null): CartState {
  return { ...state, courierUserId: id || null };
}

export function setReceiptDetails(state: CartState, patch: Partial<ReceiptDetails>, ids: IdSource): CartState {
  const details = { ...state.details, ...patch };
  if (patch.name !== undefined) {
    details.name = normaliseReceiptName(patch.name);
  }
  const next = { ...state, details };
  return patch.name !== undefined && details.name !== '' ? withReceiptNumber(next, ids) : next;
}

export function replaceCart(state: CartState, content: ReceiptContent): CartState {
  return {
    ...state,
    ...content,
    items: content.items.map(clampDiscount),
    discount: Math.max(0, content.discount),
    deliveryAmount: nonNegativeMoney(content.deliveryAmount),
    details: freshDetails(),
    selectedItemId: content.items[0]?.id ?? null,
  };
}

// A new receipt after a sale or a clear: a new idempotency key; the number and the parked list stay.
export function clearCart(state: CartState, ids: IdSource): CartState {
  return {
    ...state,
    ...emptyContent(),
    details: freshDetails(),
    clientSaleId: newClientSaleId(ids),
    activeReceiptOpenedAt: isoTime(ids.now()),
    selectedItemId: null,
  };
}

export function parkedTotal(content: Pick<ReceiptContent, 'items' | 'discount' | 'deliveryAmount'>): Money {
  return cartTotals(content).receiptTotal;
}

// Duplicates (by id) collapsed to the first, receipts without lines dropped, sorted by number.
export function pruneHeldReceipts(receipts: readonly ParkedReceipt[]): ParkedReceipt[] {
  const seen = new Set<string>();
  const kept: ParkedReceipt[] = [];
  for (const receipt of receipts) {
    if (!seen.has(receipt.id) && receipt.items.length > 0) {
      seen.add(receipt.id);
      kept.push(receipt);
    }
  }
  return kept.sort(compareReceiptNumbers);
}

export function pruneEmptyHeldReceipts(state: CartState): CartState {
  return { ...state, heldReceipts: pruneHeldReceipts(state.heldReceipts) };
}

function parkOpenReceipt(state: CartState, ids: IdSource): ParkedReceipt {
  return {
    id: newLocalId(['held-receipt'], ids),
    number: state.activeReceiptNumber ?? nextReceiptNumber(state.heldReceipts.map((receipt) => receipt.number)),
    clientSaleId: state.clientSaleId,
    items: state.items,
    customer: state.customer,
    comment: state.comment,
    discount: state.discount,
    deliveryAmount: state.deliveryAmount,
    courierUserId: state.courierUserId,
    paymentMethod: state.paymentMethod,
    details: state.details,
    total: parkedTotal(state),
    createdAt: state.activeReceiptOpenedAt || isoTime(ids.now()),
    localOnly: true,
  };
}

export type HoldResult = { ok: true; state: CartState; parked: ParkedReceipt } | { ok: false; error: string; state: CartState };

// Parks the open receipt and starts an empty one with the next free number.
export function holdCurrentCart(state: CartState, ids: IdSource): HoldResult {
  if (isCartEmpty(state)) {
    return { ok: false, error: EMPTY_RECEIPT_ERROR, state };
  }
  const parked = parkOpenReceipt(state, ids);
  const heldReceipts = pruneHeldReceipts([...state.heldReceipts, parked]);
  const next: CartState = {
    ...clearCart(state, ids),
    heldReceipts,
    activeReceiptNumber: nextReceiptNumber(heldReceipts.map((receipt) => receipt.number)),
  };
  return { ok: true, state: next, parked };
}

// "Новый чек": parks a receipt with lines (locally only); an empty one is just cleared.
export function openNewReceipt(state: CartState, ids: IdSource): HoldResult | { ok: true; state: CartState; parked: null } {
  if (isCartEmpty(state)) {
    return { ok: true, state: clearCart(state, ids), parked: null };
  }
  return holdCurrentCart(state, ids);
}

function openParked(state: CartState, receipt: ParkedReceipt): CartState {
  return {
    ...state,
    items: receipt.items,
    customer: receipt.customer,
    comment: receipt.comment,
    discount: receipt.discount,
    deliveryAmount: receipt.deliveryAmount,
    courierUserId: receipt.courierUserId,
    paymentMethod: receipt.paymentMethod,
    details: receipt.details,
    clientSaleId: receipt.clientSaleId,
    activeReceiptNumber: receipt.number,
    activeReceiptOpenedAt: receipt.createdAt,
    selectedItemId: receipt.items[0]?.id ?? null,
    heldReceipts: state.heldReceipts.filter((held) => held.id !== receipt.id),
  };
}

// Opens a parked receipt in place of the open one, which is lost; used to put a receipt back
// when parking it on the backend failed.
export function restoreHeldReceipt(state: CartState, id: string): CartResult {
  const receipt = state.heldReceipts.find((held) => held.id === id);
  return receipt ? { ok: true, state: openParked(state, receipt) } : { ok: false, error: PARKED_RECEIPT_MISSING_ERROR, state };
}

// Parks the open receipt (when it has lines) and opens the chosen one.
export function switchToHeldReceipt(state: CartState, id: string, ids: IdSource): CartResult {
  const receipt = state.heldReceipts.find((held) => held.id === id);
  if (!receipt) {
    return { ok: false, error: PARKED_RECEIPT_MISSING_ERROR, state };
  }
  const parked = isCartEmpty(state) ? null : parkOpenReceipt(state, ids);
  const heldReceipts = pruneHeldReceipts(parked ? [...state.heldReceipts, parked] : state.heldReceipts);
  return { ok: true, state: openParked({ ...state, heldReceipts }, receipt) };
}

export function removeHeldReceipt(state: CartState, id: string): CartState {
  return { ...state, heldReceipts: state.heldReceipts.filter((held) => held.id !== id) };
}

export function markHeldReceiptSynced(state: CartState, id: string): CartState {
  return {
    ...state,
    heldReceipts: state.heldReceipts.map((held) => (held.id === id ? { ...held, localOnly: false } : held)),
  };
}
