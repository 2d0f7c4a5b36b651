import { jsonBody, type RequestFn } from '../../api/request';
import type { DataService, WriteSpec } from '../../data/dataService';
import { isObject } from '../../../domain/shared/json';
import type { OfflineCache } from '../../offline/cache';
import type { OfflineRecord } from '../../offline/record';

export const CREATE_HELD_RECEIPT = 'createHeldReceipt';
export const RESTORE_HELD_RECEIPT = 'restoreHeldReceipt';
export const DELETE_HELD_RECEIPT = 'deleteHeldReceipt';

// What a parked receipt's lines hold on the shelf: product id and quantity.
export interface HeldLine {
  productId?: string | number | null;
  qty: number;
}

export interface HeldReceiptBody {
  id: string;
  clientHeldReceiptId: string;
  items: readonly HeldLine[];
  sourceClientId: string;
}

export interface HeldWriteResult {
  // Parked, restored or deleted on the till only, until the queue sends it.
  offlinePending: boolean;
}


function reservedQuantities(items: readonly HeldLine[]): Map<string, number> {
  const held = new Map<string, number>();
  for (const item of items) {
    if (item.productId === undefined || item.productId === null || item.productId === '') continue;
    const key = String(item.productId);
    held.set(key, (held.get(key) ?? 0) + item.qty);
  }
  return held;
}

// A parked receipt holds its goods for this till, as the backend reserves them: other tills
// see less available, and restoring or deleting it (sign -1) gives them back. Only the figures
// the copy already has move.
interface ShelfProduct {
  id: string | number;
  reservedStock?: number;
  availableStock?: number;
}

export function productsWithHeld<P extends ShelfProduct>(products: readonly P[], items: readonly HeldLine[], sign: 1 | -1): P[] {
  const held = reservedQuantities(items);
  if (held.size === 0) return [...products];
  return products.map((product) => {
    const qty = held.get(String(product.id));
    if (qty === undefined) return product;
    const moved: P = { ...product };
    if (typeof product.reservedStock === 'number') moved.reservedStock = Math.max(0, product.reservedStock + sign * qty);
    if (typeof product.availableStock === 'number') moved.availableStock = product.availableStock - sign * qty;
    return moved;
  });
}

function moveHeldStock(cache: OfflineCache, items: readonly HeldLine[], sign: 1 | -1): void {
  cache.products = productsWithHeld(cache.products, items, sign);
}

const pending: HeldWriteResult = { offlinePending: true };
const sent: HeldWriteResult = { offlinePending: false };

// Parking: the backend knows a repeat by clientHeldReceiptId, so the queue may send it again.
export function createHeldReceiptWrite(request: RequestFn, body: HeldReceiptBody): WriteSpec<HeldWriteResult> {
  return {
    remote: async () => {
      await request('/held-receipts', jsonBody(body));
      return sent;
    },
    local: (cache) => {
      moveHeldStock(cache, body.items, 1);
      return pending;
    },
  };
}

// Whether the parking of this receipt still waits in the queue: the backend does not know it yet.
export function parkingQueued(queue: OfflineRecord['queue'], id: string): boolean {
  return queue.some((operation) => operation.action === CREATE_HELD_RECEIPT && isObject(operation.args[0]) && operation.args[0].id === id);
}

// Restoring or deleting releases the reservation; queued as [receipt id, { sourceClientId }].
// While the parking itself still waits in the queue they wait behind it, so the backend sees
// them in order instead of refusing a receipt it does not know yet.
function releaseWrite(
  request: RequestFn,
  target: { id: string; items: readonly HeldLine[] },
  sourceClientId: string,
  method: 'POST' | 'DELETE',
  behindParking: boolean,
): WriteSpec<HeldWriteResult> {
  const path = `/held-receipts/${encodeURIComponent(target.id)}${method === 'POST' ? '/restore' : ''}`;
  return {
    remote: async () => {
      await request(path, jsonBody({ sourceClientId }, method));
      return sent;
    },
    local: (cache) => {
      moveHeldStock(cache, target.items, -1);
      return pending;
    },
    offlineFirst: behindParking,
  };
}

export interface HeldWriteDeps {
  data: Pick<DataService, 'write'>;
  offline: { current(): Promise<Pick<OfflineRecord, 'queue'>> };
  request: RequestFn;
}

export function writeCreateHeldReceipt(deps: Pick<HeldWriteDeps, 'data' | 'request'>, body: HeldReceiptBody): Promise<HeldWriteResult> {
  return deps.data.write(CREATE_HELD_RECEIPT, [body], createHeldReceiptWrite(deps.request, body));
}

async function writeRelease(deps: HeldWriteDeps, action: string, target: { id: string; items: readonly HeldLine[] }, sourceClientId: string): Promise<HeldWriteResult> {
  const behind = parkingQueued((await deps.offline.current()).queue, target.id);
  const method = action === RESTORE_HELD_RECEIPT ? 'POST' : 'DELETE';
  return deps.data.write(action, [target.id, { sourceClientId }], releaseWrite(deps.request, target, sourceClientId, method, behind));
}

export const writeRestoreHeldReceipt = (deps: HeldWriteDeps, target: { id: string; items: readonly HeldLine[] }, sourceClientId: string) =>
  writeRelease(deps, RESTORE_HELD_RECEIPT, target, sourceClientId);

export const writeDeleteHeldReceipt = (deps: HeldWriteDeps, target: { id: string; items: readonly HeldLine[] }, sourceClientId: string) =>
  writeRelease(deps, DELETE_HELD_RECEIPT, target, sourceClientId);
