import { describe, expect, it } from 'vitest';
import { mapProduct } from '../catalog/product';
import { campaignProducts } from './campaignProducts';
import { mapLoyaltyRule } from './loyaltyRule';

const product = (id: number, name: string, fields: Record<string, unknown> = {}) =>
  mapProduct({ id, name, price: 10_000, stock: 5, category: 'Цветы', ...fields }, { backendUrl: 'http://127.0.0.1' });

const products = [
  product(1, 'Тюльпан жёлтый', { subcategory: 'Тюльпаны' }),
  product(2, 'Роза белая'),
  product(3, 'Тюльпан белый', { subcategory: 'Тюльпаны' }),
  product(4, 'Упаковка крафт', { category: 'Упаковка' }),
  product(5, 'Сборка букета', { kind: 'service', category: 'Цветы' }),
];

const rule = (fields: Record<string, unknown>) => mapLoyaltyRule({ id: 1, name: 'Тюльпаны 2+1', type: 'bundle', ...fields });

describe('campaign products', () => {
  it.each([
    ['a listed category, by name, services left out', { categoryIds: ['Тюльпаны'] }, '', ['Тюльпан белый', 'Тюльпан жёлтый']],
    ['listed products only', { productIds: ['2', '4'] }, '', ['Роза белая', 'Упаковка крафт']],
    ['nothing listed: every good', {}, '', ['Роза белая', 'Тюльпан белый', 'Тюльпан жёлтый', 'Упаковка крафт']],
    ['searched by name, "ё" read as "е"', { categoryIds: ['Цветы'] }, 'желт', ['Тюльпан жёлтый']],
  ] as const)('%s', (_name, fields, search, names) => {
    expect(campaignProducts(rule(fields), products, search).map((entry) => entry.name)).toEqual(names);
  });
});
