import { create } from 'zustand';
import type { Sale } from '../../domain/checkout/saleRecord';
import type { Customer } from '../../domain/customer/customer';

// The sale just made, for the short success state after paying: the change in large type and the
// receipt's print. The payment window has closed by then, so the state lives outside it.
export interface SaleDone {
  // "Продажа проведена", or that the sale waits on the till for the backend.
  title: string;
  change: number;
  total: number;
  // Null for a sale kept on the till until the backend is back: nothing to print yet.
  sale: Sale | null;
  customer: Customer | null;
  // The receipt already went to a printer with the sale.
  printed: boolean;
}

interface SaleDoneState {
  done: SaleDone | null;
  show: (done: SaleDone) => void;
  dismiss: () => void;
}

export const useSaleDone = create<SaleDoneState>()((set) => ({
  done: null,
  show: (done) => set({ done }),
  dismiss: () => set({ done: null }),
}));
