import type { CartLine } from '../cart/cartLine';
import { RETAIL_PRICE_LIST_NAME } from '../cart/cartLine';
import type { Product } from '../catalog/product';
import { nonNegativeMoney, toMoney, type Money } from '../money/money';
import { asList, asRecord, idOrNull, numberOr, pick, textOr, toNumber } from '../shared/json';

export type PriceType = 'retail' | 'cost' | 'wholesale';

export interface PriceList {
  id: string;
  name: string;
  description: string;
  priceType: PriceType;
  discountPercent: number;
  active: boolean;
  itemCount: number;
  clientCount: number;
  createdAt: string;
  updatedAt: string;
  // Explicit prices of the list, kept for working out prices offline.
  items: Array<{ productId: string; price: number }>;
}

export type PriceSource = 'item' | 'discount';

export interface ResolvedPrice {
  productId: string;
  sku: string;
  name: string;
  basePrice: number;
  baseCost: number;
  explicitPrice: number | null;
  price: number;
  source: PriceSource;
}

export const RESOLVE_CHUNK_SIZE = 250;

function readPriceType(value: unknown): PriceType {
  return value === 'cost' || value === 'wholesale' ? value : 'retail';
}

export function mapPriceList(json: unknown): PriceList {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    name: textOr(record.name),
    description: textOr(record.description),
    priceType: readPriceType(record.priceType),
    discountPercent: numberOr(record.discountPercent, 0),
    active: record.active !== false,
    itemCount: numberOr(record.itemCount, 0),
    clientCount: numberOr(record.clientCount, 0),
    createdAt: textOr(record.createdAt),
    updatedAt: textOr(record.updatedAt),
    items: asList(record.items).flatMap((entry) => {
      const item = asRecord(entry);
      const productId = idOrNull(item.productId);
      const price = toNumber(item.price);
      return productId !== null && price !== undefined ? [{ productId, price }] : [];
    }),
  };
}

// Lists switched off in the back office are not offered.
export function mapPriceLists(json: unknown): PriceList[] {
  return asList(json)
    .map(mapPriceList)
    .filter((list) => list.active);
}

export function mapResolvedPrice(json: unknown): ResolvedPrice {
  const record = asRecord(json);
  const explicit = toNumber(record.explicitPrice);
  return {
    productId: textOr(record.productId),
    sku: textOr(record.sku),
    name: textOr(record.name),
    basePrice: numberOr(record.basePrice, 0),
    baseCost: numberOr(record.baseCost, 0),
    explicitPrice: explicit ?? null,
    price: numberOr(record.price, 0),
    source: pick(record, 'source') === 'item' ? 'item' : 'discount',
  };
}

// Product ids the backend can resolve (digits, above 0), without repeats, in requests of 250.
// With no ids one empty request still fetches the list itself.
export function resolveRequestChunks(productIds: Iterable<string>): string[][] {
  const unique = [...new Set([...productIds].map((id) => id.trim()))].filter((id) => /^\d+$/.test(id) && Number(id) > 0);
  if (unique.length === 0) {
    return [[]];
  }
  const chunks: string[][] = [];
  for (let start = 0; start < unique.length; start += RESOLVE_CHUNK_SIZE) {
    chunks.push(unique.slice(start, start + RESOLVE_CHUNK_SIZE));
  }
  return chunks;
}

// The backend's pricing rule, mirrored for offline work: an explicit price of the list wins;
// otherwise the list's percentage off the cost (cost and wholesale lists) or the retail price.
export function resolvePriceOffline(list: PriceList, product: Pick<Product, 'id' | 'sku' | 'name' | 'price' | 'cost'>): ResolvedPrice {
  const explicit = list.items.find((item) => item.productId === product.id);
  const common = { productId: product.id, sku: product.sku, name: product.name, basePrice: product.price, baseCost: product.cost };
  if (explicit) {
    return { ...common, explicitPrice: explicit.price, price: explicit.price, source: 'item' };
  }
  const base = list.priceType === 'retail' ? product.price : product.cost;
  const price = base > 0 ? Math.max(0, toMoney(base * (1 - list.discountPercent / 100))) : 0;
  return { ...common, explicitPrice: null, price, source: 'discount' };
}

// A list's price when it gave a positive one, else the retail price.
export function effectivePrice(row: Pick<ResolvedPrice, 'price'> | undefined, product: Pick<Product, 'price'>): Money {
  if (row && Number.isFinite(row.price) && row.price > 0) {
    return toMoney(row.price);
  }
  return nonNegativeMoney(product.price);
}

export type RetailPriceLookup = (productId: string) => Pick<Product, 'price'> | undefined;

// The retail price of a line's product from the freshest catalog copy, else what the line knew.
function retailPrice(line: CartLine, catalog: RetailPriceLookup): Money {
  const product = line.productId ? catalog(line.productId) : undefined;
  return nonNegativeMoney(product?.price ?? line.basePrice ?? line.price);
}

export interface LinePricePatch {
  id: string;
  patch: Pick<CartLine, 'price' | 'basePrice' | 'priceListId' | 'priceListName'>;
}

// Back to retail for every product line.
export function retailPatches(lines: readonly CartLine[], catalog: RetailPriceLookup): LinePricePatch[] {
  return lines
    .filter((line) => line.productId !== undefined)
    .map((line) => {
      const price = retailPrice(line, catalog);
      return { id: line.id, patch: { price, basePrice: price, priceListId: null, priceListName: RETAIL_PRICE_LIST_NAME } };
    });
}

// The list's prices for every product line; a product the list has no row for keeps retail.
export function priceListPatches(
  lines: readonly CartLine[],
  list: Pick<PriceList, 'id' | 'name'>,
  rows: ReadonlyMap<string, Pick<ResolvedPrice, 'price'>>,
  catalog: RetailPriceLookup,
): LinePricePatch[] {
  return lines
    .filter((line): line is CartLine & { productId: string } => line.productId !== undefined)
    .map((line) => {
      const retail = retailPrice(line, catalog);
      const row = rows.get(line.productId);
      return {
        id: line.id,
        patch: {
          price: effectivePrice(row, { price: retail }),
          basePrice: retail,
          priceListId: row ? list.id : null,
          priceListName: row ? list.name : RETAIL_PRICE_LIST_NAME,
        },
      };
    });
}

// Paying waits until every product line has a price of the chosen list.
export function pricesConfirmed(
  lines: readonly CartLine[],
  priceListId: string | null,
  rememberedProductIds: ReadonlySet<string>,
  resolving: boolean,
): boolean {
  if (priceListId === null) {
    return true;
  }
  return !resolving && lines.every((line) => line.productId === undefined || rememberedProductIds.has(line.productId));
}

export function isRetail(priceListId: string | null | undefined): boolean {
  return idOrNull(priceListId) === null;
}
