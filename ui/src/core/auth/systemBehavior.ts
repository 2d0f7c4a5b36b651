// Organisation-wide switches that come with every session. Each field is read to its type; a
// missing or mistyped one takes its default.

export interface SalesChannel {
  id: string;
  name: string;
  enabled: boolean;
}

export interface GeoZone {
  enabled: boolean;
  latitude: number | null;
  longitude: number | null;
  radiusMeters: number;
}

export interface SystemBehavior {
  pwaOfflineModeEnabled: boolean;
  trustedDeviceAllowed: boolean;
  autoSyncCashier: boolean;
  printReceiptAfterSale: boolean;
  lowStockAlerts: boolean;
  requireSalesChannelForSale: boolean;
  requireSellerForSale: boolean;
  showResponsibleForOrder: boolean;
  requireResponsibleForOrder: boolean;
  requireFloristForAssembly: boolean;
  requirePackerForAssembly: boolean;
  salesChannels: SalesChannel[];
  mobileCheckoutGeoZones: Record<string, GeoZone>;
}

export const DEFAULT_SALES_CHANNELS: readonly SalesChannel[] = [
  { id: 'store', name: 'Магазин', enabled: true },
  { id: 'phone', name: 'Телефон', enabled: true },
  { id: 'instagram', name: 'Instagram', enabled: true },
  { id: 'telegram', name: 'Telegram', enabled: true },
  { id: 'website', name: 'Сайт', enabled: true },
];

const BOOLEAN_DEFAULTS = {
  pwaOfflineModeEnabled: false,
  autoSyncCashier: true,
  printReceiptAfterSale: true,
  lowStockAlerts: true,
  requireSalesChannelForSale: false,
  requireSellerForSale: false,
  showResponsibleForOrder: true,
  requireResponsibleForOrder: false,
  requireFloristForAssembly: false,
  requirePackerForAssembly: false,
} as const;

export function defaultSystemBehavior(): SystemBehavior {
  return {
    ...BOOLEAN_DEFAULTS,
    trustedDeviceAllowed: true,
    salesChannels: DEFAULT_SALES_CHANNELS.map((channel) => ({ ...channel })),
    mobileCheckoutGeoZones: {},
  };
}

function channelId(raw: unknown, position: number): string {
  const id = (typeof raw === 'string' ? raw : typeof raw === 'number' ? String(raw) : '')
    .toLowerCase()
    .replace(/[^a-z0-9_-]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 64);
  return id === '' ? `channel-${position}` : id;
}

export function normalizeSalesChannels(value: unknown): SalesChannel[] {
  if (!Array.isArray(value)) {
    return defaultSystemBehavior().salesChannels;
  }
  const channels: SalesChannel[] = [];
  const seen = new Set<string>();
  value.slice(0, 20).forEach((entry: unknown, index) => {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry)) return;
    const raw = entry as Record<string, unknown>;
    const name = (typeof raw.name === 'string' ? raw.name : '').trim().slice(0, 80);
    if (name === '') return;
    const id = channelId(raw.id, index + 1);
    if (seen.has(id)) return;
    seen.add(id);
    channels.push({ id, name, enabled: raw.enabled !== false });
  });
  if (channels.length === 0) {
    return defaultSystemBehavior().salesChannels;
  }
  if (!channels.some((channel) => channel.enabled)) {
    channels[0]!.enabled = true;
  }
  return channels;
}

function coordinate(value: unknown, limit: number): number | null {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isFinite(number) && Math.abs(number) <= limit ? number : null;
}

export function normalizeGeoZone(value: unknown): GeoZone {
  const raw = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  const radius = typeof raw.radiusMeters === 'number' ? Math.round(raw.radiusMeters) : NaN;
  return {
    enabled: raw.enabled === true,
    latitude: coordinate(raw.latitude, 90),
    longitude: coordinate(raw.longitude, 180),
    radiusMeters: radius >= 5 && radius <= 10_000 ? radius : 15,
  };
}

export function normalizeSystemBehavior(value: unknown): SystemBehavior {
  const raw = typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  const result = defaultSystemBehavior();
  for (const key of Object.keys(BOOLEAN_DEFAULTS) as Array<keyof typeof BOOLEAN_DEFAULTS>) {
    if (typeof raw[key] === 'boolean') {
      result[key] = raw[key];
    }
  }
  const trusted = typeof raw.trustedDeviceAllowed === 'boolean' ? raw.trustedDeviceAllowed : raw.trustedDeviceRequired;
  if (typeof trusted === 'boolean') {
    result.trustedDeviceAllowed = trusted;
  }
  if (!result.showResponsibleForOrder) {
    result.requireResponsibleForOrder = false;
  }
  result.salesChannels = normalizeSalesChannels(raw.salesChannels);
  const zones = raw.mobileCheckoutGeoZones;
  if (typeof zones === 'object' && zones !== null && !Array.isArray(zones)) {
    for (const [branchId, zone] of Object.entries(zones)) {
      result.mobileCheckoutGeoZones[branchId] = normalizeGeoZone(zone);
    }
  }
  return result;
}
