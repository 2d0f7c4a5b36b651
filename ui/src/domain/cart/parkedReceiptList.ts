import { formatSum } from '../money/money';
import type { ParkedReceipt } from './cart';

function searchable(text: string): string {
  return text.toLowerCase().replace(/ё/g, 'е');
}

// Everything a cashier may remember about a parked receipt, in one lower-cased text.
export function parkedReceiptSearchText(receipt: ParkedReceipt): string {
  const customer = receipt.customer;
  const parts = [
    receipt.number,
    receipt.details.name,
    customer?.name ?? '',
    customer?.phone ?? '',
    (customer?.phone ?? '').replace(/\D/g, ''),
    receipt.comment,
    ...receipt.items.flatMap((line) => [line.name, line.category, line.productId ?? '', line.bouquetId ?? '']),
  ];
  return searchable(parts.join(' '));
}

// Newest first; every word of the query must occur.
export function filterParkedReceipts(receipts: readonly ParkedReceipt[], query: string): ParkedReceipt[] {
  const words = searchable(query).split(/\s+/).filter((word) => word !== '');
  return receipts
    .filter((receipt) => {
      const text = parkedReceiptSearchText(receipt);
      return words.every((word) => text.includes(word));
    })
    .sort((a, b) => (a.createdAt === b.createdAt ? 0 : a.createdAt < b.createdAt ? 1 : -1));
}

// "1 чек", "3 чека", "11 чеков".
export function receiptCountLabel(count: number): string {
  const lastTwo = Math.abs(count) % 100;
  const last = lastTwo % 10;
  if (lastTwo >= 11 && lastTwo <= 14) {
    return `${count} чеков`;
  }
  if (last === 1) {
    return `${count} чек`;
  }
  return last >= 2 && last <= 4 ? `${count} чека` : `${count} чеков`;
}

export function parkedReceiptsHeader(receipts: readonly ParkedReceipt[]): { count: string; total: string } {
  const total = receipts.reduce((sum, receipt) => sum + receipt.total, 0);
  return { count: receiptCountLabel(receipts.length), total: formatSum(total) };
}
