import { describe, expect, it } from 'vitest';
import { mapCategory } from '../catalog/category';
import { mapSale } from '../checkout/saleRecord';
import { linesInGroup, REPORT_CATEGORY_GROUPS, type ReportCategoryGroup } from './reportCategories';

const line = (name: string, category: string, type = 'product') => ({ id: name, type, name, category, qty: 1, price: 1000, total: 1000 });
const { items } = mapSale({
  id: '1',
  items: [
    line('Роза', 'Цветы'),
    line('Роза Эквадор', 'Розы'),
    line('Эвкалипт', 'зелень '),
    line('Лента', 'Ленты'),
    line('Сборка', 'Работа флориста', 'service'),
    line('Упаковка в крафт', 'Без категории', 'service'),
    line('Ваза', 'Вазы'),
  ],
});
// The shop files "Розы" under "Цветы", and "Цветы" (looping) under "Розы".
const categories = [
  mapCategory({ id: 1, name: 'Розы', parentName: 'Цветы' }, ''),
  mapCategory({ id: 2, name: 'Цветы', parentName: 'Розы' }, ''),
];

describe('category groups of the shift reports', () => {
  it.each<[ReportCategoryGroup, string[]]>([
    ['flowers', ['Роза', 'Роза Эквадор']],
    ['greenery', ['Эвкалипт']],
    ['packaging', ['Лента']],
    ['services', ['Сборка', 'Упаковка в крафт']],
  ])('%s takes its categories, subcategories by the shop\'s parents, and nothing else', (group, names) => {
    expect(linesInGroup(items, REPORT_CATEGORY_GROUPS[group], categories).map((item) => item.name)).toEqual(names);
  });

  it('counts a subcategory only when the shop\'s categories say where it belongs', () => {
    expect(linesInGroup(items, REPORT_CATEGORY_GROUPS.flowers).map((item) => item.name)).toEqual(['Роза']);
  });
});
