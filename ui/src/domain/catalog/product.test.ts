import { describe, expect, it } from 'vitest';
import { isMeasuredProduct, mapProduct, type Product } from './product';
import { catalogStockState, isCardEnabled, shownQuantity, withEffectivePolicy, withStockChange } from './stock';

const backendUrl = 'http://127.0.0.1:5182/api';
const map = (json: Record<string, unknown>) => mapProduct({ id: 7, name: 'Роза Red Naomi 60 см', price: 18000, ...json }, { backendUrl });

describe('product record mapping', () => {
  it('maps a full backend record, aliases included', () => {
    const product = mapProduct(
      {
        id: 7,
        branch_id: 2,
        sku: '12345',
        manufacturer_barcodes: ['4600000000001', ''],
        product_kind: 'consumable',
        name: 'Лента атласная',
        category: 'Ленты',
        subcategory: { id: 3, name: 'Атлас' },
        price: '2500',
        cost: 1200.4,
        stock: 10,
        reservedStock: 3,
        orderedStock: 2,
        status: 'critical',
        allow_negative_stock: false,
        branchStocks: { '2': 10, '': 4, '3': 'x' },
        imageUrl: '/media/ribbon.jpg',
        unit: 'м',
        batches: [
          { id: '10', receivedAt: '2024-03-02', remainingQuantity: 4 },
          { id: '9', receivedAt: '2024-03-02', remainingQuantity: 1 },
          { id: '2', receivedAt: '2024-01-15', remainingQuantity: 5 },
        ],
      },
      { backendUrl },
    );
    expect(product).toMatchObject({
      id: '7',
      branchId: '2',
      internalBarcode: '2100000012345',
      manufacturerBarcodes: ['4600000000001'],
      kind: 'consumable',
      subcategory: 'Атлас',
      price: 2500,
      cost: 1200,
      physicalStock: 10,
      availableStock: 5,
      availableForSource: 5,
      stock: 5,
      status: 'low_stock',
      branchStocks: { '2': 10 },
      imageUrl: 'http://127.0.0.1:5182/media/ribbon.jpg',
      imageUrls: ['http://127.0.0.1:5182/media/ribbon.jpg'],
      unit: 'м',
      color: '',
      supplier: '',
    });
    expect(product.batches.map((batch) => batch.id)).toEqual(['2', '9', '10']);
  });

  it.each<[string, Record<string, unknown>, string]>([
    ['five-digit sku', { sku: '12345' }, '2100000012345'],
    ['six-digit sku', { sku: '123456' }, ''],
    ['own barcode wins', { sku: '12345', internalBarcode: '2100000099999' }, '2100000099999'],
    ['letters', { sku: 'A1234' }, ''],
  ])('internal barcode: %s', (_name, json, expected) => {
    expect(map(json).internalBarcode).toBe(expected);
  });

  it.each<[string, Record<string, unknown>, Partial<Product>]>([
    ['sellable stock is availableForSource', { stock: 9, availableStock: 4, availableForSource: 6 }, { stock: 6, status: 'active' }],
    ['available computed and floored at 0', { stock: 2, reservedStock: 3 }, { availableStock: 0, stock: 0, status: 'out_of_stock' }],
    ['below zero allowed keeps the negative', { stock: 2, reservedStock: 3, allowNegativeStock: true }, { availableStock: -1, status: 'active' }],
    ['a service is always active', { kind: 'service', stock: 0 }, { status: 'active', kind: 'service' }],
    ['an unknown kind is a sale', { kind: 'gift' }, { kind: 'sale' }],
    ['"low" marks low stock', { stock: 3, status: 'low' }, { status: 'low_stock' }],
    ['no unit counts as pieces', { unit: '' }, { unit: 'шт.' }],
  ])('%s', (_name, json, expected) => {
    expect(map(json)).toMatchObject(expected);
  });

  it('prefers the image list and keeps absolute addresses', () => {
    const product = map({ imageUrl: '/a.jpg', imageUrls: ['https://cdn.example/b.jpg', 'media/c.jpg'] });
    expect(product.imageUrls).toEqual(['https://cdn.example/b.jpg', 'http://127.0.0.1:5182/media/c.jpg']);
    expect(product.imageUrl).toBe('https://cdn.example/b.jpg');
    expect(map({}).imageUrl).toBe('');
  });

  it.each<[Record<string, unknown>, boolean]>([
    [{ unit: 'кг' }, true],
    [{ unit: 'Кг.' }, true],
    [{ unit: ' m ' }, true],
    [{ unit: 'шт.' }, false],
    [{ kind: 'consumable', unit: 'шт.' }, true],
    [{ kind: 'service', unit: 'кг' }, false],
  ])('measured product %j → %s', (json, expected) => {
    expect(isMeasuredProduct(map(json))).toBe(expected);
  });
});

describe('stock on the catalog', () => {
  const rose = map({ stock: 2, minStock: 1 });

  it('shows what is left after the open receipt and disables a sold-out card', () => {
    const shown = shownQuantity(rose, 2);
    expect(shown).toBe(0);
    expect(catalogStockState(rose, shown)).toBe('empty');
    expect(isCardEnabled(rose, shown)).toBe(false);
  });

  it('keeps the card enabled when the branch sells below zero', () => {
    const branchPolicy = withEffectivePolicy(rose, true);
    const shown = shownQuantity(branchPolicy, 5);
    expect(shown).toBe(-3);
    expect(catalogStockState(branchPolicy, shown)).toBe('empty');
    expect(isCardEnabled(branchPolicy, shown)).toBe(true);
  });

  it.each<[number, number, string]>([
    [-0.5, 1.5, 'active'],
    [-1, 1, 'low_stock'],
    [-2, 0, 'out_of_stock'],
    [3, 5, 'active'],
  ])('after a local change of %s the stock is %s and the status %s', (delta, stock, status) => {
    const changed = withStockChange(map({ stock: 2, minStock: 1 }), delta);
    expect(changed.stock).toBe(stock);
    expect(changed.physicalStock).toBe(stock);
    expect(changed.status).toBe(status);
  });

  it('leaves services alone', () => {
    const service = map({ kind: 'service', stock: 0 });
    expect(withStockChange(service, -1)).toBe(service);
  });
});
