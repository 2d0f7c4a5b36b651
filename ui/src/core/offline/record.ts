// The offline data record: the local copy of the shop's data, the operations waiting to be
// sent, the ones the backend refused, and the map from local to server ids. Pure functions only;
// offlineStore.ts keeps it in memory and on disk.

import { isObject } from '../../domain/shared/json';
import { readCache, storedCache, type CacheReadOptions, type OfflineCache } from './cache';

export { PRODUCT_CACHE_LIMIT } from './cache';
export { renumberSales } from '../../domain/sale/saleNumbers';

export interface QueuedOperation {
  id: string;
  action: string;
  args: unknown[];
  createdAt: string;
  attempts?: number;
  lastError?: string;
  lastTriedAt?: string;
}

export interface OfflineRecord {
  version: 1;
  cache: OfflineCache;
  queue: QueuedOperation[];
  // Newest first.
  failedQueue: QueuedOperation[];
  // Refused operations beyond the failed queue's limit: kept, shown and retried on a full sync
  // instead of being thrown away.
  failedArchive: QueuedOperation[];
  idMap: Record<string, string>;
  updatedAt: string;
}

function isOperation(value: unknown): value is QueuedOperation {
  return isObject(value) && typeof value.id === 'string' && typeof value.action === 'string' && Array.isArray(value.args);
}

export function emptyRecord(now: string): OfflineRecord {
  return { version: 1, cache: readCache({}), queue: [], failedQueue: [], failedArchive: [], idMap: {}, updatedAt: now };
}

// A record of another version or without a cache is replaced by an empty one.
export function normaliseRecord(value: unknown, now: string, options: CacheReadOptions = {}): OfflineRecord {
  if (!isObject(value) || value.version !== 1 || !isObject(value.cache)) return emptyRecord(now);
  const list = (field: unknown) => (Array.isArray(field) ? field.filter(isOperation) : []);
  const idMap: Record<string, string> = {};
  if (isObject(value.idMap)) {
    for (const [key, server] of Object.entries(value.idMap)) {
      if (typeof server === 'string' || typeof server === 'number') idMap[key] = String(server);
    }
  }
  return {
    version: 1,
    cache: readCache(value.cache, options),
    queue: list(value.queue),
    failedQueue: list(value.failedQueue),
    failedArchive: list(value.failedArchive),
    idMap,
    updatedAt: typeof value.updatedAt === 'string' ? value.updatedAt : now,
  };
}

// "local-{kind}-{ms}-{6 base-36}".
export function newLocalId(kind: string, now: number, random: () => number = Math.random): string {
  let suffix = '';
  for (let index = 0; index < 6; index += 1) suffix += Math.floor(random() * 36).toString(36);
  return `local-${kind}-${now}-${suffix}`;
}

export function isLocalId(id: unknown): boolean {
  if (typeof id === 'number') return false;
  if (typeof id !== 'string' || id === '') return false;
  return id.startsWith('local-') || !/^\d+$/.test(id);
}

// The record as it is written to storage: plain JSON that normaliseRecord reads back to the same.
export function storedRecord(record: OfflineRecord): unknown {
  return JSON.parse(JSON.stringify({ ...record, cache: storedCache(record.cache) }));
}
