import { asList, asRecord, textOr } from '../shared/json';

export interface SalesChannel {
  id: string;
  name: string;
  enabled: boolean;
}

export const BUILT_IN_SALES_CHANNELS: readonly SalesChannel[] = [
  { id: 'store', name: 'Магазин', enabled: true },
  { id: 'phone', name: 'Телефон', enabled: true },
  { id: 'instagram', name: 'Instagram', enabled: true },
  { id: 'telegram', name: 'Telegram', enabled: true },
  { id: 'website', name: 'Сайт', enabled: true },
];

const MAX_CHANNELS = 20;

function channelId(raw: string, position: number): string {
  const id = raw
    .toLowerCase()
    .replace(/[^a-z0-9_-]/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 64);
  return id === '' ? `channel-${position}` : id;
}

// The channels of the system settings, cleaned: at most 20, names of 80 characters, safe ids
// without repeats, and at least one enabled. Without any, the built-in list.
export function normaliseSalesChannels(json: unknown): SalesChannel[] {
  const list = asList(json).slice(0, MAX_CHANNELS);
  if (list.length === 0) {
    return BUILT_IN_SALES_CHANNELS.map((channel) => ({ ...channel }));
  }
  const seen = new Set<string>();
  const channels: SalesChannel[] = [];
  list.forEach((entry, index) => {
    const record = asRecord(entry);
    const id = channelId(textOr(record.id), index + 1);
    if (seen.has(id)) {
      return;
    }
    seen.add(id);
    channels.push({ id, name: textOr(record.name).trim().slice(0, 80), enabled: record.enabled !== false });
  });
  const first = channels[0];
  if (first && !channels.some((channel) => channel.enabled)) {
    first.enabled = true;
  }
  return channels;
}
