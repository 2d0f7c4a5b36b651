import { asRecord, idOrNull, numberOr, textOr } from '../shared/json';
import { absoluteUrl } from '../shared/url';

export interface Category {
  id: string;
  name: string;
  parentId: string | null;
  parentName: string;
  imageUrl: string;
  sortOrder: number;
  productCount: number;
  stock: number;
}

export function mapCategory(json: unknown, backendUrl: string): Category {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    name: textOr(record.name),
    parentId: idOrNull(record.parentId),
    parentName: textOr(record.parentName),
    imageUrl: absoluteUrl(textOr(record.imageUrl), backendUrl),
    sortOrder: numberOr(record.sortOrder, 0),
    productCount: numberOr(record.productCount, 0),
    stock: numberOr(record.stock, 0),
  };
}
