import { mapProduct, type Product } from '../catalog/product';
import type { CartLine } from './cartLine';

// Small builders for the selling rules' tests and previews.

export function productFixture(fields: Record<string, unknown>): Product {
  return mapProduct({ id: 1, name: 'Роза', price: 10000, stock: 10, ...fields }, { backendUrl: 'http://localhost' });
}

export function lineFixture(fields: Partial<CartLine> & { id: string }): CartLine {
  return { type: 'product', name: fields.id, category: '', qty: 1, price: 10000, basePrice: fields.price ?? 10000, discount: 0, ...fields };
}
