// The offline data record: the local copy of the shop's data, the operations waiting to be
// sent, the ones the backend refused, and the map from local to server ids. Pure functions only;
// offlineStore.ts keeps it in memory and on disk.

import { isObject } from '../../domain/shared/json';
import { readCache, type OfflineCache, type Row } from './cache';

export { PRODUCT_CACHE_LIMIT } from './cache';

// A record of the copy as the copy's effects in selling/offline read it.
export type Json = Row;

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
export function normaliseRecord(value: unknown, now: string): OfflineRecord {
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
    cache: readCache(value.cache),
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

function numberOf(value: unknown): number | null {
  if (typeof value === 'number' && Number.isInteger(value) && value > 0) return value;
  if (typeof value !== 'string') return null;
  const text = value.trim().replace(/^#/, '');
  return /^\d+$/.test(text) ? Number(text) : null;
}

// Local sales get numbers after the highest one in use, in the order they were made; server
// sales without a number take their all-digit id. Returns null when nothing changed.
export function renumberSales(sales: readonly Row[]): Row[] | null {
  let highest = 0;
  for (const sale of sales) {
    const id = sale.id;
    highest = Math.max(highest, numberOf(sale.number) ?? 0);
    if (typeof id === 'number' || (typeof id === 'string' && /^\d+$/.test(id))) highest = Math.max(highest, Number(id));
  }
  const time = (sale: Row) => {
    const at = Date.parse(typeof sale.createdAt === 'string' ? sale.createdAt : '');
    return Number.isNaN(at) ? 0 : at;
  };
  const unnumberedLocal = sales
    .map((sale, index) => ({ sale, index }))
    .filter(
      (entry) =>
        typeof entry.sale.id === 'string' &&
        entry.sale.id.startsWith('local-') &&
        numberOf(entry.sale.number) === null,
    )
    .sort((a, b) => time(a.sale) - time(b.sale) || a.index - b.index);
  if (unnumberedLocal.length === 0 && !sales.some(needsIdAsNumber)) return null;
  const next = [...sales];
  for (const { sale, index } of unnumberedLocal) {
    highest += 1;
    next[index] = { ...sale, number: String(highest) };
  }
  next.forEach((sale, index) => {
    if (needsIdAsNumber(sale)) next[index] = { ...sale, number: String(sale.id) };
  });
  return next;
}

function needsIdAsNumber(sale: Row): boolean {
  const id = sale.id;
  return numberOf(sale.number) === null && (typeof id === 'number' || (typeof id === 'string' && /^\d+$/.test(id)));
}
