import type { Category } from '../catalog/category';
import type { SaleItem } from '../checkout/saleRecord';

// The category reports of a shift: which sale lines a report about flowers, greenery, packaging
// or the florist's services takes. The groups name the categories a flower shop files its goods
// under; a line counts by its own category or, when the shop's categories file that one under
// another, by its parent, so a shop's subcategories ("Розы" under "Цветы") count with their group.

export interface CategoryGroup {
  categories: readonly string[];
  // Service lines count whatever their category.
  services: boolean;
}

export const REPORT_CATEGORY_GROUPS = {
  flowers: { categories: ['Цветы'], services: false },
  greenery: { categories: ['Зелень'], services: false },
  packaging: { categories: ['Упаковка', 'Ленты', 'Декор', 'Открытки'], services: false },
  services: { categories: ['Работа флориста', 'Доставка', 'Услуги'], services: true },
} as const satisfies Record<string, CategoryGroup>;

export type ReportCategoryGroup = keyof typeof REPORT_CATEGORY_GROUPS;

const key = (name: string) => name.trim().toLowerCase();

// The names a line's category goes by: its own and its parents', from the shop's categories.
function categoryNames(categories: readonly Category[]): (name: string) => string[] {
  const parentOf = new Map(categories.filter((category) => category.parentName.trim() !== '').map((category) => [key(category.name), category.parentName]));
  return (name) => {
    const names = [key(name)];
    // A parent chain that loops back stops where it started.
    for (let parent = parentOf.get(key(name)); parent !== undefined && !names.includes(key(parent)); parent = parentOf.get(key(parent))) {
      names.push(key(parent));
    }
    return names;
  };
}

export function linesInGroup(items: readonly SaleItem[], group: CategoryGroup, categories: readonly Category[] = []): SaleItem[] {
  const wanted = new Set(group.categories.map(key));
  const namesOf = categoryNames(categories);
  return items.filter((item) => (group.services && item.type === 'service') || namesOf(item.category).some((name) => wanted.has(name)));
}
