import { roundQuantity } from '../money/money';
import { isService, mayOversell, type Product, type ProductStatus } from './product';

// Whether the till may sell below zero: the branch decides when the session has one.
export function withEffectivePolicy(product: Product, branchAllowsNegativeStock: boolean | null): Product {
  if (branchAllowsNegativeStock === null || product.allowNegativeStock === branchAllowsNegativeStock) {
    return product;
  }
  return { ...product, allowNegativeStock: branchAllowsNegativeStock };
}

export type CatalogStockState = 'unlimited' | 'empty' | 'low' | 'ok';

export const CATALOG_STOCK_LABELS: Readonly<Record<Exclude<CatalogStockState, 'unlimited'>, string>> = {
  empty: 'Нет в наличии',
  low: 'Мало на складе',
  ok: 'В наличии',
};

// The quantity a catalog card shows: what is left after the open receipt's own lines.
export function shownQuantity(product: Product, quantityInReceipt: number): number {
  return isService(product) ? product.stock : roundQuantity(product.stock - quantityInReceipt);
}

export function catalogStockState(product: Product, shown: number): CatalogStockState {
  if (isService(product)) {
    return 'unlimited';
  }
  if (shown <= 0) {
    return 'empty';
  }
  return product.status === 'low_stock' ? 'low' : 'ok';
}

// A card can be tapped unless the product is gone and may not go below zero.
export function isCardEnabled(product: Product, shown: number): boolean {
  return mayOversell(product) || shown > 0;
}

export function statusAfterLocalChange(stock: number, minStock: number): ProductStatus {
  if (stock <= 0) {
    return 'out_of_stock';
  }
  return stock <= minStock ? 'low_stock' : 'active';
}

// The catalog copy after this till sold (negative delta) or took back (positive) some units,
// until the backend's next answer replaces it. Services carry no stock.
export function withStockChange(product: Product, delta: number): Product {
  if (isService(product) || delta === 0) {
    return product;
  }
  const stock = roundQuantity(product.stock + delta);
  return {
    ...product,
    stock,
    availableForSource: stock,
    physicalStock: roundQuantity(product.physicalStock + delta),
    availableStock: roundQuantity(product.availableStock + delta),
    status: statusAfterLocalChange(stock, product.minStock),
  };
}
