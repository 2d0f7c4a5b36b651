import type { Product } from '../../domain/catalog/product';

// The catalog's search box and category chips. A scanned or typed code that is exactly a
// product's sku or barcode finds that product alone; otherwise every word-free substring of the
// name, sku, barcodes, category, subcategory, colour, size or height matches, ignoring case and
// blanks.

export const ALL_CATEGORIES = 'Все';

function squeeze(text: string): string {
  return text.toLowerCase().replace(/ё/g, 'е').replace(/\s+/g, '');
}

function codesOf(product: Product): string[] {
  return [product.sku, product.internalBarcode, ...product.manufacturerBarcodes].filter((code) => code !== '');
}

function haystack(product: Product): string {
  return squeeze(
    [product.name, ...codesOf(product), product.category, product.subcategory, product.color, product.size, product.height].join('\u0001'),
  );
}

export function filterCatalog(products: readonly Product[], query: string, category: string): Product[] {
  const inCategory =
    category === ALL_CATEGORIES ? products : products.filter((product) => product.category === category || product.subcategory === category);
  const text = query.trim();
  if (text === '') {
    return [...inCategory];
  }
  const exact = inCategory.filter((product) => codesOf(product).includes(text));
  if (exact.length > 0) {
    return exact;
  }
  const needle = squeeze(text);
  return inCategory.filter((product) => haystack(product).includes(needle));
}
