import { toMoney, type Money } from '../money/money';
import { asList, asRecord, idOrNull, isRecord, numberOr, pick, textList, textOr, toNumber, type JsonRecord } from '../shared/json';
import { absoluteUrl } from '../shared/url';

export type ProductKind = 'sale' | 'service' | 'consumable';
export type ProductStatus = 'active' | 'out_of_stock' | 'low_stock';

export interface ProductBatch {
  id: string;
  batchNumber: string;
  receivedAt: string;
  initialQuantity: number;
  remainingQuantity: number;
  unitCost: number;
  ageDays: number;
  status: string;
}

// One product as every screen sees it, mapped once from the backend's JSON.
export interface Product {
  id: string;
  branchId: string | null;
  sku: string;
  internalBarcode: string;
  manufacturerBarcodes: string[];
  kind: ProductKind;
  name: string;
  category: string;
  subcategory: string;
  price: Money;
  cost: Money;
  // What this till may still sell: the backend's availableForSource.
  stock: number;
  physicalStock: number;
  reservedStock: number;
  ownReservedStock: number;
  orderedStock: number;
  availableStock: number;
  availableForSource: number;
  status: ProductStatus;
  branchStocks: Record<string, number>;
  warehouseStocks: Record<string, number>;
  allowNegativeStock: boolean;
  imageUrl: string;
  imageUrls: string[];
  color: string;
  size: string;
  height: string;
  unit: string;
  minStock: number;
  supplier: string;
  batches: ProductBatch[];
}

export const DEFAULT_UNIT = 'шт.';
const MEASURED_UNITS = new Set(['кг', 'kg', 'гр', 'г', 'g', 'метр', 'м', 'm']);
const PRODUCT_KINDS: readonly ProductKind[] = ['sale', 'service', 'consumable'];

function readKind(record: JsonRecord): ProductKind {
  const kind = pick(record, 'kind', 'productKind', 'product_kind');
  return PRODUCT_KINDS.find((known) => known === kind) ?? 'sale';
}

// A five-digit sku without its own internal barcode gets the shop's "21000000" + sku.
function readInternalBarcode(record: JsonRecord, sku: string): string {
  const given = textOr(pick(record, 'internalBarcode', 'internal_barcode')).trim();
  if (given !== '') {
    return given;
  }
  return /^\d{5}$/.test(sku) ? `21000000${sku}` : '';
}

function readStockMap(value: unknown): Record<string, number> {
  const map: Record<string, number> = {};
  for (const [key, amount] of Object.entries(asRecord(value))) {
    const quantity = toNumber(amount);
    if (key.trim() !== '' && quantity !== undefined) {
      map[key] = quantity;
    }
  }
  return map;
}

function readBatch(value: unknown): ProductBatch {
  const record = asRecord(value);
  return {
    id: textOr(record.id),
    batchNumber: textOr(record.batchNumber),
    receivedAt: textOr(record.receivedAt),
    initialQuantity: numberOr(record.initialQuantity, 0),
    remainingQuantity: numberOr(record.remainingQuantity, 0),
    unitCost: numberOr(record.unitCost, 0),
    ageDays: numberOr(record.ageDays, 0),
    status: textOr(record.status),
  };
}

// Oldest batch first; batches received at the same moment by numeric id.
function compareBatches(a: ProductBatch, b: ProductBatch): number {
  if (a.receivedAt !== b.receivedAt) {
    return a.receivedAt < b.receivedAt ? -1 : 1;
  }
  return numberOr(a.id, 0) - numberOr(b.id, 0);
}

export function isService(product: Pick<Product, 'kind'>): boolean {
  return product.kind === 'service';
}

// Services and products that may go below zero never show as sold out.
export function mayOversell(product: Pick<Product, 'kind' | 'allowNegativeStock'>): boolean {
  return isService(product) || product.allowNegativeStock;
}

function readStatus(record: JsonRecord, product: Pick<Product, 'kind' | 'allowNegativeStock'>, available: number): ProductStatus {
  if (mayOversell(product)) {
    return 'active';
  }
  if (available <= 0) {
    return 'out_of_stock';
  }
  const backendStatus = textOr(record.status).toLowerCase();
  return backendStatus === 'low' || backendStatus === 'critical' ? 'low_stock' : 'active';
}

function readImages(record: JsonRecord, backendUrl: string): string[] {
  const list = textList(record.imageUrls);
  const single = textOr(record.imageUrl).trim();
  const chosen = list.length > 0 ? list : single !== '' ? [single] : [];
  return chosen.map((url) => absoluteUrl(url, backendUrl));
}

export interface ProductMappingOptions {
  // The backend's address; image paths are made absolute against it.
  backendUrl: string;
}

export function mapProduct(json: unknown, options: ProductMappingOptions): Product {
  const record = asRecord(json);
  const kind = readKind(record);
  const allowNegativeStock = pick(record, 'allowNegativeStock', 'allow_negative_stock') === true;
  const physicalStock = numberOr(record.stock, 0);
  const reservedStock = numberOr(record.reservedStock, 0);
  const ownReservedStock = numberOr(record.ownReservedStock, 0);
  const orderedStock = numberOr(record.orderedStock, 0);
  const computedAvailable = physicalStock - reservedStock - orderedStock;
  const availableStock =
    toNumber(record.availableStock) ?? (allowNegativeStock ? computedAvailable : Math.max(0, computedAvailable));
  const availableForSource = toNumber(record.availableForSource) ?? availableStock;
  const sku = textOr(record.sku).trim();
  const imageUrls = readImages(record, options.backendUrl);
  const unit = textOr(record.unit).trim();
  return {
    id: textOr(record.id),
    branchId: idOrNull(pick(record, 'branchId', 'branch_id')),
    sku,
    internalBarcode: readInternalBarcode(record, sku),
    manufacturerBarcodes: textList(pick(record, 'manufacturerBarcodes', 'manufacturer_barcodes')),
    kind,
    name: textOr(record.name),
    category: readName(record.category),
    subcategory: readName(record.subcategory),
    price: toMoney(numberOr(record.price, 0)),
    cost: toMoney(numberOr(record.cost, 0)),
    stock: availableForSource,
    physicalStock,
    reservedStock,
    ownReservedStock,
    orderedStock,
    availableStock,
    availableForSource,
    status: readStatus(record, { kind, allowNegativeStock }, availableForSource),
    branchStocks: readStockMap(record.branchStocks),
    warehouseStocks: readStockMap(record.warehouseStocks),
    allowNegativeStock,
    imageUrl: imageUrls[0] ?? '',
    imageUrls,
    color: textOr(record.color),
    size: textOr(record.size),
    height: textOr(record.height),
    unit: unit === '' ? DEFAULT_UNIT : unit,
    minStock: numberOr(record.minStock, 0),
    supplier: textOr(record.supplier),
    batches: asList(record.batches).map(readBatch).sort(compareBatches),
  };
}

// Categories arrive as names; an object with a name is read the same way.
function readName(value: unknown): string {
  return isRecord(value) ? textOr(value.name) : textOr(value);
}

function normaliseUnit(unit: string): string {
  return unit.toLowerCase().replace(/\./g, '').trim();
}

// Weighed or measured goods: sold by a typed quantity rather than one piece per tap.
export function isMeasuredProduct(product: Pick<Product, 'kind' | 'unit'>): boolean {
  if (isService(product)) {
    return false;
  }
  return product.kind === 'consumable' || MEASURED_UNITS.has(normaliseUnit(product.unit || DEFAULT_UNIT));
}
