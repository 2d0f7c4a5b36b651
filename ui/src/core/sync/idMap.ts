import { isObject } from '../../domain/shared/json';
import type { QueuedOperation } from '../offline/record';

type Json = Record<string, unknown>;

// Local ids made offline stand in for server ids until the server has answered; these functions
// swap them before sending and learn the pairs afterwards.

// Every text or number that is a key of the map becomes its server id, through lists and objects.
export function mapIds<T>(value: T, idMap: Readonly<Record<string, string>>): T {
  const visit = (item: unknown): unknown => {
    if (typeof item === 'string' || typeof item === 'number') {
      const server = idMap[String(item)];
      return server === undefined ? item : server;
    }
    if (Array.isArray(item)) return item.map(visit);
    if (isObject(item)) {
      const copy: Json = {};
      for (const [key, entry] of Object.entries(item)) copy[key] = visit(entry);
      return copy;
    }
    return item;
  };
  return visit(value) as T;
}

// Local ids that appear anywhere in a value.
export function collectIds(value: unknown, into: Set<string> = new Set()): Set<string> {
  if (typeof value === 'string') {
    if (value.startsWith('local-')) into.add(value);
  } else if (Array.isArray(value)) {
    value.forEach((item) => collectIds(item, into));
  } else if (isObject(value)) {
    Object.values(value).forEach((item) => collectIds(item, into));
  }
  return into;
}

export const CREATING_ACTIONS: ReadonlySet<string> = new Set([
  'createCustomer',
  'createSale',
  'createHeldReceipt',
  'createOrder',
  'createBouquet',
  'createReturn',
  'createProduct',
  'createProductCategory',
  'openShift',
]);

const SECOND_ARGUMENT_ID = new Set(['openShift', 'createIncoming']);

// The local id a creating operation makes: the argument's `id`, else its second argument.
export function createdLocalId(operation: QueuedOperation): string | null {
  if (!CREATING_ACTIONS.has(operation.action)) return null;
  const [first, second] = operation.args;
  const fromFirst = isObject(first) ? first.id : undefined;
  const candidate = SECOND_ARGUMENT_ID.has(operation.action) ? second : (fromFirst ?? second);
  return typeof candidate === 'string' && candidate !== '' ? candidate : null;
}

function serverId(value: unknown): string | null {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : null;
}

const lineKey = (line: Json) =>
  JSON.stringify([line.productId ?? null, line.bouquetId ?? null, line.name ?? null, Number(line.qty ?? 0), Number(line.price ?? 0)]);

// New pairs learnt from a successful creating operation and its answer record.
export function learnIds(operation: QueuedOperation, answer: unknown): Record<string, string> {
  const pairs: Record<string, string> = {};
  const local = createdLocalId(operation);
  const record = isObject(answer) ? answer : {};
  const id = serverId(record.id);
  if (local && id && local !== id) pairs[local] = id;
  if (operation.action === 'createSale') {
    const sent = isObject(operation.args[0]) && Array.isArray(operation.args[0].items) ? operation.args[0].items : [];
    const received = Array.isArray(record.items) ? record.items.filter(isObject) : [];
    sent.forEach((line, index) => {
      if (!isObject(line) || typeof line.id !== 'string') return;
      const same = received[index] ?? received.find((candidate) => lineKey(candidate) === lineKey(line));
      const lineId = same ? serverId(same.id) : null;
      if (lineId && lineId !== line.id) pairs[line.id] = lineId;
    });
  }
  return pairs;
}
