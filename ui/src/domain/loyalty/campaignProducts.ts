import { isService, type Product } from '../catalog/product';
import type { LoyaltyRule } from './loyaltyRule';

// The goods a gift campaign may give: its listed products and categories (by name, as the rules
// carry them once read), searched by name and sorted by it. Services are never gifts.
export function campaignProducts(rule: LoyaltyRule, products: readonly Product[], search: string): Product[] {
  const words = search.trim().toLowerCase().replace(/ё/g, 'е');
  return products
    .filter((product) => !isService(product))
    .filter((product) => rule.productIds.length === 0 || rule.productIds.includes(product.id))
    .filter((product) => rule.categoryIds.length === 0 || [product.category, product.subcategory].some((name) => name !== '' && rule.categoryIds.includes(name)))
    .filter((product) => words === '' || product.name.toLowerCase().replace(/ё/g, 'е').includes(words))
    .sort((a, b) => a.name.localeCompare(b.name, 'ru'));
}
