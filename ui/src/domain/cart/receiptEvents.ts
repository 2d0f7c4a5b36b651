import type { CurrencyCode } from '../money/currency';
import type { Money } from '../money/money';
import { cartTotals, type ReceiptContent } from './cart';
import { lineNet, type CartLine } from './cartLine';

// Control events: the owner hears of receipts emptied and lines taken off before a sale, which
// is where money at a counter goes missing. The key makes a repeated report count once.

export const UNNUMBERED_RECEIPT = 'Текущий чек';

export interface ReceiptEventPlace {
  receiptNumber: string | null;
  currency: CurrencyCode;
  branchId: string;
  registerId: string;
  // Epoch milliseconds of the report.
  at: number;
}

interface EventDetails {
  receiptNumber: string;
  amount: Money;
  currency: CurrencyCode;
  branchId: string;
  registerId: string;
  note: string;
  idempotencyKey: string;
}

export type ControlEvent =
  | { eventType: 'receipt_cleared'; details: EventDetails }
  | { eventType: 'receipt_item_deleted'; details: EventDetails & { productName: string; quantity: number } };

// An emptied receipt; nothing to report when it had no lines.
export function receiptClearedEvent(receipt: Pick<ReceiptContent, 'items' | 'discount' | 'deliveryAmount'>, place: ReceiptEventPlace): ControlEvent | null {
  const count = receipt.items.length;
  if (count === 0) {
    return null;
  }
  const receiptNumber = place.receiptNumber || UNNUMBERED_RECEIPT;
  return {
    eventType: 'receipt_cleared',
    details: {
      receiptNumber,
      amount: cartTotals(receipt).receiptTotal,
      currency: place.currency,
      branchId: place.branchId,
      registerId: place.registerId,
      note: `Чек очищен до продажи · удалено позиций: ${count}`,
      idempotencyKey: `receipt:${receiptNumber}:cleared:${place.at}`,
    },
  };
}

export function lineDeletedEvent(line: CartLine, place: ReceiptEventPlace): ControlEvent {
  const receiptNumber = place.receiptNumber || UNNUMBERED_RECEIPT;
  return {
    eventType: 'receipt_item_deleted',
    details: {
      receiptNumber,
      productName: line.name,
      quantity: line.qty,
      amount: lineNet(line),
      currency: place.currency,
      branchId: place.branchId,
      registerId: place.registerId,
      note: 'Позиция удалена кассиром из открытого чека',
      idempotencyKey: `receipt:${receiptNumber}:item:${line.id}:deleted:${place.at}`,
    },
  };
}
