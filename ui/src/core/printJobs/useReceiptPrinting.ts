import { createContext, useContext } from 'react';
import type { ReceiptPrinting } from './receiptPrinting';
import type { TillPrinting } from './tillPrinting';

export const TillPrintingContext = createContext<TillPrinting | null>(null);

export function useTillPrinting(): TillPrinting {
  const printing = useContext(TillPrintingContext);
  if (!printing) {
    throw new Error('TillPrintingContext is not available');
  }
  return printing;
}

// The till's receipt, reprint and pre-check prints.
export function useReceiptPrinting(): ReceiptPrinting {
  return useTillPrinting().receipts;
}
