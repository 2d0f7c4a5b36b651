import { isService, type Product } from '../catalog/product';
import type { CurrencyCode } from '../money/currency';
import { multiplyMoney, nonNegativeMoney, normaliseQuantity, toMoney, type Money } from '../money/money';
import { newLocalId, type IdSource } from '../shared/ids';

export type CartLineType = 'product' | 'bouquet' | 'service';

export const READY_BOUQUETS_CATEGORY = 'Готовые букеты';
export const RETAIL_PRICE_LIST_NAME = 'Розничный прайс';

// One position of the open receipt. Money is in sum; the *Currency figures repeat it in the
// line's display currency.
export interface CartLine {
  id: string;
  type: CartLineType;
  productId?: string;
  bouquetId?: string;
  orderId?: string;
  heldReceiptId?: string;
  name: string;
  category: string;
  qty: number;
  // Unit price actually charged.
  price: Money;
  // Retail price before any price list.
  basePrice: Money;
  discount: Money;
  // The product's sellable stock and policy when the line was last added to.
  stock?: number;
  allowNegativeStock?: boolean;
  priceListId?: string | null;
  priceListName?: string;
  currency?: CurrencyCode;
  exchangeRate?: number;
  priceCurrency?: number;
  discountCurrency?: number;
  totalCurrency?: number;
  promotionGiftQty?: number;
  promotionGiftDiscount?: Money;
  serviceExecutorId?: string;
  serviceExecutorName?: string;
}

export const CART_LINE_TYPES: readonly CartLineType[] = ['product', 'bouquet', 'service'];

export function lineGross(line: Pick<CartLine, 'price' | 'qty'>): Money {
  return Math.max(0, multiplyMoney(line.price, line.qty));
}

export function lineDiscountApplied(line: Pick<CartLine, 'price' | 'qty' | 'discount'>): Money {
  return Math.min(lineGross(line), nonNegativeMoney(line.discount));
}

export function lineNet(line: Pick<CartLine, 'price' | 'qty' | 'discount'>): Money {
  return lineGross(line) - lineDiscountApplied(line);
}

export function isBouquetLine(line: Pick<CartLine, 'type'>): boolean {
  return line.type === 'bouquet';
}

export function isServiceLine(line: Pick<CartLine, 'type'>): boolean {
  return line.type === 'service';
}

// Goods that take stock: product lines, not services or bouquets.
export function isStockLine(line: Pick<CartLine, 'type' | 'productId'>): boolean {
  return line.type === 'product' && line.productId !== undefined;
}

// The store's rule: a bouquet is one piece; otherwise three decimals, at least 0.001, and no more
// than the stock snapshot unless the line may go below zero. A line that already holds more
// than the stock (an admin oversold it) keeps at least 0.001, never 0.
export function storeQuantity(line: Pick<CartLine, 'type' | 'allowNegativeStock' | 'stock'>, requested: number): number {
  if (isBouquetLine(line)) {
    return 1;
  }
  const quantity = normaliseQuantity(requested);
  if (line.allowNegativeStock || isServiceLine(line) || line.stock === undefined || !Number.isFinite(line.stock)) {
    return quantity;
  }
  return normaliseQuantity(Math.min(quantity, Math.max(0, line.stock)));
}

// The keypad and line editor's rule: lowering is always allowed; raising stops at the larger of
// the current quantity and the cap. A null cap means no limit.
export function screenQuantity(current: number, requested: number, cap: number | null): number {
  if (requested <= current || cap === null) {
    return requested;
  }
  return Math.min(requested, Math.max(current, Math.max(0, cap)));
}

// Whether "+" would raise the quantity by one.
export function canIncrease(current: number, cap: number | null): boolean {
  return screenQuantity(current, current + 1, cap) > current;
}

// The cap of the screen rule: none when the branch allows negative stock, for services and when
// the freshest catalog copy has no stock figure.
export function screenQuantityCap(
  line: Pick<CartLine, 'type'>,
  product: Pick<Product, 'stock'> | undefined,
  branchAllowsNegativeStock: boolean,
): number | null {
  if (branchAllowsNegativeStock || isServiceLine(line) || product === undefined || !Number.isFinite(product.stock)) {
    return null;
  }
  return Math.max(0, product.stock);
}

// A discount never above the line's gross.
export function clampDiscount<T extends Pick<CartLine, 'price' | 'qty' | 'discount'>>(line: T): T {
  const discount = Math.min(lineGross(line), nonNegativeMoney(line.discount));
  return discount === line.discount ? line : { ...line, discount };
}

export function newLineId(kind: 'product' | 'bouquet', sourceId: string, ids: IdSource): string {
  return newLocalId([kind, sourceId], ids);
}

export function lineFromProduct(product: Product, quantity: number, ids: IdSource): CartLine {
  const price = nonNegativeMoney(product.price);
  return {
    id: newLineId('product', product.id, ids),
    type: isService(product) ? 'service' : 'product',
    productId: product.id,
    name: product.name,
    category: product.category,
    qty: normaliseQuantity(quantity),
    price,
    basePrice: price,
    discount: 0,
    stock: product.stock,
    allowNegativeStock: product.allowNegativeStock,
    priceListId: null,
    priceListName: RETAIL_PRICE_LIST_NAME,
  };
}

export interface BouquetForSale {
  id: string;
  name: string;
  price: number;
}

export function lineFromBouquet(bouquet: BouquetForSale, ids: IdSource): CartLine {
  const price = nonNegativeMoney(bouquet.price);
  return {
    id: newLineId('bouquet', bouquet.id, ids),
    type: 'bouquet',
    bouquetId: bouquet.id,
    name: bouquet.name,
    category: READY_BOUQUETS_CATEGORY,
    qty: 1,
    price,
    basePrice: price,
    discount: 0,
  };
}

export function roundedPrice(price: number): Money {
  return Math.max(0, toMoney(price));
}
