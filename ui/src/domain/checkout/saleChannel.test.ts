import { describe, expect, it } from 'vitest';
import { saleChannel, type SaleChannelFacts } from './saleChannel';
import type { SalesChannel } from './salesChannels';

const CHANNELS: SalesChannel[] = [
  { id: 'store', name: 'Магазин', enabled: true },
  { id: 'phone', name: 'Телефон', enabled: false },
  { id: 'instagram', name: 'Instagram', enabled: true },
];

describe('the sales channel of a sale', () => {
  it.each<[string, Omit<SaleChannelFacts, 'channels'>, ReturnType<typeof saleChannel>]>([
    ['quick, required, none chosen: the cashier picks among enabled ones', { quick: true, required: true, chosenId: null }, { kind: 'choose', channels: [CHANNELS[0]!, CHANNELS[2]!] }],
    ['quick, required, chosen: sent with its name', { quick: true, required: true, chosenId: 'instagram' }, { kind: 'ready', channel: { id: 'instagram', name: 'Instagram' } }],
    ['a channel switched off since it was chosen asks again', { quick: true, required: true, chosenId: 'phone' }, { kind: 'choose', channels: [CHANNELS[0]!, CHANNELS[2]!] }],
    ['a channel no longer listed asks again', { quick: true, required: true, chosenId: 'website' }, { kind: 'choose', channels: [CHANNELS[0]!, CHANNELS[2]!] }],
    ['quick, not required: nothing asked, nothing sent', { quick: true, required: false, chosenId: null }, { kind: 'ready', channel: null }],
    ['standard workflow ignores the requirement', { quick: false, required: true, chosenId: null }, { kind: 'ready', channel: null }],
    ['standard workflow keeps a chosen channel', { quick: false, required: true, chosenId: 'store' }, { kind: 'ready', channel: { id: 'store', name: 'Магазин' } }],
  ])('%s', (_case, facts, expected) => {
    expect(saleChannel({ ...facts, channels: CHANNELS })).toEqual(expected);
  });
});
