import type { CurrencyCode } from '../money/currency';
import { lineNet, type CartLine } from './cartLine';

// Owners are told when goods leave an open receipt before a sale; these are the events' bodies.
export interface ControlEvent {
  eventType: 'receipt_cleared' | 'receipt_item_deleted';
  details: Record<string, unknown>;
}

interface ReceiptPlace {
  receiptNumber: string | null;
  currency: CurrencyCode;
  branchId: string;
  registerId: string;
  nowMs: number;
}

const CURRENT_RECEIPT = 'Текущий чек';

export function receiptClearedEvent(place: ReceiptPlace, removedLines: number, receiptTotal: number): ControlEvent {
  const number = place.receiptNumber ?? CURRENT_RECEIPT;
  return {
    eventType: 'receipt_cleared',
    details: {
      receiptNumber: number,
      amount: receiptTotal,
      currency: place.currency,
      branchId: place.branchId,
      registerId: place.registerId,
      note: `Чек очищен до продажи · удалено позиций: ${removedLines}`,
      idempotencyKey: `receipt:${number}:cleared:${place.nowMs}`,
    },
  };
}

export function lineDeletedEvent(place: ReceiptPlace, line: CartLine): ControlEvent {
  const number = place.receiptNumber ?? CURRENT_RECEIPT;
  return {
    eventType: 'receipt_item_deleted',
    details: {
      receiptNumber: number,
      productName: line.name,
      quantity: line.qty,
      amount: lineNet(line),
      currency: place.currency,
      branchId: place.branchId,
      registerId: place.registerId,
      note: 'Позиция удалена кассиром из открытого чека',
      idempotencyKey: `receipt:${number}:item:${line.id}:deleted:${place.nowMs}`,
    },
  };
}
