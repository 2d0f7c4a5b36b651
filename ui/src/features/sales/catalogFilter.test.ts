import { describe, expect, it } from 'vitest';
import { mapProduct } from '../../domain/catalog/product';
import { ALL_CATEGORIES, filterCatalog } from './catalogFilter';

const product = (id: string, fields: Record<string, unknown>) => mapProduct({ id, price: 1000, stock: 5, ...fields }, { backendUrl: 'http://127.0.0.1' });

const catalog = [
  product('1', { name: 'Роза Red Naomi 60 см', sku: '10001', category: 'Цветы', color: 'красный' }),
  product('2', { name: 'Роза Avalanche 50 см', sku: '10002', category: 'Цветы', color: 'белый' }),
  product('3', { name: 'Эвкалипт', sku: '20001', category: 'Зелень', manufacturerBarcodes: ['4600000000017'] }),
  product('4', { name: 'Лента атласная 10001', sku: '30001', category: 'Ленты' }),
];

const names = (list: ReturnType<typeof filterCatalog>) => list.map((item) => item.name);

describe('catalog search and categories', () => {
  it.each([
    ['', ALL_CATEGORIES, ['Роза Red Naomi 60 см', 'Роза Avalanche 50 см', 'Эвкалипт', 'Лента атласная 10001']],
    ['роза', ALL_CATEGORIES, ['Роза Red Naomi 60 см', 'Роза Avalanche 50 см']],
    ['rednaomi', ALL_CATEGORIES, ['Роза Red Naomi 60 см']],
    ['белый', ALL_CATEGORIES, ['Роза Avalanche 50 см']],
    ['', 'Зелень', ['Эвкалипт']],
    ['роза', 'Зелень', []],
    // An exact code wins over the same digits inside another product's name.
    ['10001', ALL_CATEGORIES, ['Роза Red Naomi 60 см']],
    ['4600000000017', ALL_CATEGORIES, ['Эвкалипт']],
    // A five-digit sku gets a derived internal barcode, which scans too.
    ['2100000020001', ALL_CATEGORIES, ['Эвкалипт']],
  ])('"%s" in %s', (query, category, expected) => {
    expect(names(filterCatalog(catalog, query, category))).toEqual(expected);
  });
});
