import type { Product, ProductStatus } from '../../domain/catalog/product';

// A product as the copy writes it: the catalog's record with the two figures the backend sends
// differently put back in the backend's terms, so that mapProduct reads it to the same product and
// an older till reads it as a backend record. `stock` is the shelf's physical stock there (the
// product's `stock` is what this till may sell), and the status is the backend's word.
const BACKEND_STATUS: Record<ProductStatus, string> = { active: 'active', low_stock: 'low', out_of_stock: 'critical' };

export function storedProduct(product: Product): Record<string, unknown> {
  return { ...product, stock: product.physicalStock, status: BACKEND_STATUS[product.status] };
}
