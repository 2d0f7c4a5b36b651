import { useQueryClient } from '@tanstack/react-query';
import type { ClientCore } from '../clientCore';
import { useClientCore } from '../ClientCoreContext';
import type { ReceiptPrinting } from './receiptPrinting';
import { tillReceiptPrinting } from './tillPrinting';

const printings = new WeakMap<ClientCore, ReceiptPrinting>();

// The till's receipt, reprint and pre-check prints, one instance per page, so that a pre-check
// already running is known to every button that asks for one.
export function useReceiptPrinting(): ReceiptPrinting {
  const core = useClientCore();
  const queryClient = useQueryClient();
  let printing = printings.get(core);
  if (!printing) {
    printing = tillReceiptPrinting(core, queryClient);
    printings.set(core, printing);
  }
  return printing;
}
