import { createStore, type StoreApi } from 'zustand/vanilla';

// The moment loyalty rules are judged at: taken when the sales screen opens, so a time-limited
// rule does not switch on or off under the cashier's hands mid-receipt.
export type ScreenClock = StoreApi<{ now: Date }>;

export function createScreenClock(now: () => Date = () => new Date()): ScreenClock {
  return createStore<{ now: Date }>()(() => ({ now: now() }));
}
