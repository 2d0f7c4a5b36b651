import type { SalesChannel } from './salesChannels';

// Which sales channel a sale carries. Only the quick workflow may require one: there a receipt
// without a usable channel stops at the channel dialog. Elsewhere the receipt's channel, when
// it has one, goes as it is and the backend's default covers the rest.

export interface SaleChannelFacts {
  quick: boolean;
  required: boolean;
  chosenId: string | null;
  channels: readonly SalesChannel[];
}

export type SaleChannelOutcome =
  | { kind: 'ready'; channel: { id: string; name: string } | null }
  // The cashier picks among these before the sale goes.
  | { kind: 'choose'; channels: SalesChannel[] };

export function saleChannel(facts: SaleChannelFacts): SaleChannelOutcome {
  const enabled = facts.channels.filter((channel) => channel.enabled);
  const chosen = facts.chosenId === null ? undefined : enabled.find((channel) => channel.id === facts.chosenId);
  if (chosen) {
    return { kind: 'ready', channel: { id: chosen.id, name: chosen.name } };
  }
  if (facts.quick && facts.required) {
    return { kind: 'choose', channels: enabled };
  }
  return { kind: 'ready', channel: null };
}
