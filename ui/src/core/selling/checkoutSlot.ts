import type { ComponentType } from 'react';

// The sales screen and the payment window are separate features; the route table hands the
// window to the screen through this slot, so neither imports the other.
export interface CheckoutSlotProps {
  // "mixed": the split-payment window, lines made one by one.
  split: boolean;
  onClose: () => void;
}

export type CheckoutSlot = ComponentType<CheckoutSlotProps>;

// The receipt's quick payment row, from the same feature as the window.
export interface QuickPaySlotProps {
  // The checks before any payment; false when one refused (the cashier has been told).
  precheck: () => boolean;
  // Opens the payment window after the same checks.
  openWindow: (split: boolean) => void;
  // Nothing of the sales screen is open over the receipt: the pay keys may act.
  keysActive: boolean;
}

export type QuickPaySlot = ComponentType<QuickPaySlotProps>;
