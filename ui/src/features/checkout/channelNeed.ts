import { create } from 'zustand';
import type { SalesChannel } from '../../domain/checkout/salesChannels';

// A sale of the quick workflow waiting for its sales channel. The submit awaits `ask`; the
// dialog answers with the chosen channel, or null when the cashier closed it.
interface ChannelNeedState {
  waiting: { channels: SalesChannel[]; answer: (channel: SalesChannel | null) => void } | null;
  ask: (channels: SalesChannel[]) => Promise<SalesChannel | null>;
  answer: (channel: SalesChannel | null) => void;
}

export const useChannelNeed = create<ChannelNeedState>()((set, get) => ({
  waiting: null,
  ask: (channels) =>
    new Promise((resolve) => {
      // Only one sale is sent at a time; an earlier question left open is dropped.
      get().waiting?.answer(null);
      set({ waiting: { channels, answer: resolve } });
    }),
  answer: (channel) => {
    const { waiting } = get();
    set({ waiting: null });
    waiting?.answer(channel);
  },
}));
