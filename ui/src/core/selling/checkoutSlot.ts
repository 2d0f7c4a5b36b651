import type { ComponentType } from 'react';

// The sales screen and the payment window are separate features; the route table hands the
// window to the screen through this slot, so neither imports the other.
export interface CheckoutSlotProps {
  // "mixed": the split-payment window, lines made one by one.
  split: boolean;
  onClose: () => void;
}

export type CheckoutSlot = ComponentType<CheckoutSlotProps>;
