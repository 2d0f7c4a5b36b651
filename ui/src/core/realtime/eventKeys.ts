// Which cached data an event from the back office makes stale. The keys are the first part of
// the query keys screens read.

export const QUERY_KEYS = [
  'products',
  'components',
  'product-categories',
  'ready-bouquets',
  'orders',
  'customers',
  'price-lists',
  'sales',
  'loyalty-rules',
  'payment-methods',
  'receipt-settings',
  'currency-config',
  'shift-summary',
  'employee-work-shift',
  'staff-leaderboard',
  'telegram-requests',
] as const;

export type QueryKeyName = (typeof QUERY_KEYS)[number];

export const FULL_BATCH_KEYS: readonly QueryKeyName[] = QUERY_KEYS.filter((key) => key !== 'telegram-requests');
export const ALL_KEYS: readonly QueryKeyName[] = QUERY_KEYS.filter((key) => key !== 'price-lists');
export const SESSION_KEYS: readonly QueryKeyName[] = [
  'shift-summary',
  'payment-methods',
  'currency-config',
  'receipt-settings',
  'products',
  'components',
  'product-categories',
  'ready-bouquets',
  'price-lists',
  'loyalty-rules',
];

const MODULE_KEYS: Record<string, readonly QueryKeyName[]> = {
  catalog: ['products', 'product-categories', 'ready-bouquets', 'customers', 'price-lists', 'loyalty-rules', 'staff-leaderboard'],
  sales: ['sales', 'products', 'ready-bouquets', 'customers', 'shift-summary', 'staff-leaderboard'],
  orders: ['orders', 'ready-bouquets', 'shift-summary'],
  warehouse: ['products', 'components'],
  incoming: ['products', 'components'],
  users: ['products'],
  settings: ['receipt-settings', 'payment-methods', 'currency-config', 'products', 'components', 'ready-bouquets', 'price-lists', 'loyalty-rules'],
  registers: ['products'],
  finance: ['payment-methods'],
  shifts: ['shift-summary', 'staff-leaderboard'],
  attendance: ['employee-work-shift'],
  general: ['products'],
};

const CATALOG_EVENT_KEYS: readonly QueryKeyName[] = ['products', 'components', 'product-categories', 'ready-bouquets', 'price-lists'];
const ORDER_EVENT_KEYS: readonly QueryKeyName[] = ['orders', 'ready-bouquets', 'shift-summary'];
const HELD_EVENT_KEYS: readonly QueryKeyName[] = ['products', 'ready-bouquets'];

const EVENT_KEYS: Record<string, readonly QueryKeyName[]> = {
  'sync:force': ALL_KEYS,
  'catalog:changed': CATALOG_EVENT_KEYS,
  'stock:changed': CATALOG_EVENT_KEYS,
  'incoming:changed': CATALOG_EVENT_KEYS,
  'warehouse:changed': CATALOG_EVENT_KEYS,
  'order:created': ORDER_EVENT_KEYS,
  'order:updated': ORDER_EVENT_KEYS,
  'sale:created': ['sales', 'products', 'shift-summary'],
  'held-receipt:created': HELD_EVENT_KEYS,
  'held-receipt:restored': HELD_EVENT_KEYS,
  'held-receipt:cancelled': HELD_EVENT_KEYS,
  'bouquet:created': ['ready-bouquets', 'products', 'orders', 'shift-summary', 'staff-leaderboard'],
  'employee-shift:changed': ['employee-work-shift'],
};

export const FULL_BATCH_EVENTS: ReadonlySet<string> = new Set(['sync:force', 'settings:changed', 'register:changed', 'user:updated']);
export const URGENT_EVENTS: ReadonlySet<string> = new Set([
  'stock:changed',
  'order:created',
  'order:updated',
  'held-receipt:created',
  'held-receipt:restored',
  'held-receipt:cancelled',
]);

export interface SyncEventEnvelope {
  seq: number;
  event: string;
  module?: string | null;
  entityType?: string | null;
  entityId?: string | null;
  branchId?: string | null;
  payload?: Record<string, unknown>;
  version?: number;
  createdAt?: string;
  sourceClientId?: string | null;
}

export function moduleKeys(module: string | null | undefined): readonly QueryKeyName[] {
  return (module && MODULE_KEYS[module]) || [];
}

// A pushed event: its module first, the event's own name when the module gives nothing.
export function keysForEvent(event: Pick<SyncEventEnvelope, 'event' | 'module'>): readonly QueryKeyName[] {
  const fromModule = moduleKeys(event.module);
  if (fromModule.length > 0) return fromModule;
  if (event.event.startsWith('telegram-request:')) return ['telegram-requests'];
  return EVENT_KEYS[event.event] ?? ['shift-summary'];
}

// A pulled batch maps by modules only; a batch with a session-wide event refreshes nearly all.
export function keysForBatch(events: readonly Pick<SyncEventEnvelope, 'event' | 'module'>[]): readonly QueryKeyName[] {
  if (events.some((event) => FULL_BATCH_EVENTS.has(event.event))) return FULL_BATCH_KEYS;
  const keys = new Set<QueryKeyName>();
  for (const event of events) moduleKeys(event.module).forEach((key) => keys.add(key));
  return QUERY_KEYS.filter((key) => keys.has(key));
}

export function isTelegramCommerceOrder(event: Pick<SyncEventEnvelope, 'event' | 'payload'>): boolean {
  if (event.event !== 'order:created') return false;
  const payload = event.payload ?? {};
  const order = typeof payload.order === 'object' && payload.order !== null ? (payload.order as Record<string, unknown>) : {};
  return payload.source === 'telegram_commerce' || order.source === 'telegram_commerce';
}

// "v1:{organisation or branch:…}:{branch}:{register}:{device or client}:{client}".
export function cursorScopeKey(parts: {
  organizationId?: string | null;
  branchId: string;
  registerId: string;
  deviceId?: string | null;
  clientId: string;
}): string {
  const part = (value: string | null | undefined) => encodeURIComponent((value ?? '').trim());
  const organisation = parts.organizationId?.trim() ? parts.organizationId : `branch:${parts.branchId.trim()}`;
  const device = parts.deviceId?.trim() ? parts.deviceId : parts.clientId;
  return ['v1', part(organisation), part(parts.branchId), part(parts.registerId), part(device), part(parts.clientId)].join(':');
}
