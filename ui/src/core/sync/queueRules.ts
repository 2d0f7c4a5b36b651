import type { QueuedOperation } from '../offline/record';

// What the flush decides about a queued operation from its action and the backend's answer.
// Texts are compared lower-cased, as the backend's messages vary in case.

export const MONEY_ACTIONS: ReadonlySet<string> = new Set([
  'createSale',
  'createReturn',
  'openShift',
  'closeShift',
  'createFinanceOperation',
  'createCustomerDebtPayment',
]);

const RETRYABLE_TEXTS = [
  'unauthorized',
  'api offline',
  'network',
  'fetch',
  'timeout',
  'pos session is locked',
  'pos_locked',
  'session is locked',
  'session locked',
  'недоступ',
  'авториз',
  'сессия',
  'истек',
  'касса занята',
  'register is occupied',
  'sales warehouse is not configured',
  'склад продаж',
];
const SALE_RETURN = new Set(['createSale', 'createReturn']);
const SHIFT_BOUND = new Set(['createSale', 'createReturn', 'openShift', 'closeShift']);

export function isRetryableError(action: string, lastError: string | undefined): boolean {
  const text = (lastError ?? '').toLowerCase();
  if (text === '') return true;
  if (RETRYABLE_TEXTS.some((part) => text.includes(part))) return true;
  if (SALE_RETURN.has(action) && (text.includes('не совпадает') || text.includes('does not match'))) return true;
  return SHIFT_BOUND.has(action) && (text.includes('shift') || text.includes('смен'));
}

export const MAX_ATTEMPTS = 16;
const RETRY_STEP_MS = 15_000;
const RETRY_CAP_MS = 300_000;

// min(5 min, 15 s × attempts): 15, 30, … 225 s over 16 attempts; the cap is never reached.
export function retryDelayMs(attempts: number): number {
  return Math.min(RETRY_CAP_MS, RETRY_STEP_MS * Math.max(1, attempts));
}

export function isDueForRetry(operation: QueuedOperation, nowMs: number): boolean {
  const attempts = operation.attempts ?? 0;
  if (attempts >= MAX_ATTEMPTS || !isRetryableError(operation.action, operation.lastError)) return false;
  const last = Date.parse(operation.lastTriedAt ?? '');
  return Number.isNaN(last) || nowMs - last >= retryDelayMs(attempts);
}

// Failed operations to send again, oldest first: an opening must go before the close behind it.
export function selectRetries(failedNewestFirst: readonly QueuedOperation[], forced: boolean, nowMs: number): QueuedOperation[] {
  return [...failedNewestFirst].reverse().filter((operation) => forced || isDueForRetry(operation, nowMs));
}

const HELD_NOT_FOUND = ['held receipt not found', 'отложенный чек не найден'];
const SHIFT_NOT_FOUND = ['shift not found', 'смена не найдена'];
const ALREADY_PROCESSED = ['already processed', 'sale was already', 'return was already', 'held receipt was already'];
const includesAny = (text: string, parts: readonly string[]) => parts.some((part) => text.includes(part));

// Failed operations the server has in fact settled; dropped when the record loads.
export function isResolvedFailure(operation: QueuedOperation, idMap: Readonly<Record<string, string>>): boolean {
  const text = (operation.lastError ?? '').toLowerCase();
  switch (operation.action) {
    case 'restoreHeldReceipt':
    case 'deleteHeldReceipt':
      return includesAny(text, HELD_NOT_FOUND);
    case 'createHeldReceipt':
    case 'createSale':
    case 'createReturn':
      return includesAny(text, ALREADY_PROCESSED);
    case 'closeShift':
      // Only a close that reached a real server shift can be "not found" because it is done.
      return includesAny(text, SHIFT_NOT_FOUND) && closesServerShift(operation, idMap);
    default:
      return false;
  }
}

export interface FailureFacts {
  status: number | undefined;
  code: string | undefined;
  message: string;
}

export type AlreadyDone = 'done' | 'done-relearn' | 'not-done';

// A refusal that shows the operation already exists on the server. For sales, returns and shift
// openings the caller sends once more with the same client id to learn the server ids.
export function alreadyDone(
  operation: QueuedOperation,
  failure: FailureFacts,
  context: { shiftClosedInCache: boolean; closeCarriedServerId: boolean },
): AlreadyDone {
  const text = failure.message.toLowerCase();
  const code = failure.code ?? '';
  switch (operation.action) {
    case 'createHeldReceipt':
      return code === 'HELD_RECEIPT_ALREADY_PROCESSED' ? 'done' : 'not-done';
    case 'createSale':
    case 'createReturn':
      return code === 'SALE_ALREADY_PROCESSED' || code === 'RETURN_ALREADY_PROCESSED' ? 'done-relearn' : 'not-done';
    case 'restoreHeldReceipt':
    case 'deleteHeldReceipt':
      return failure.status === 404 && includesAny(text, HELD_NOT_FOUND) ? 'done' : 'not-done';
    case 'closeShift':
      // A close whose shift id was never mapped to a server shift points at an opening that has
      // not reached the server yet: "not found" says nothing about the close being done.
      return failure.status === 404 &&
        includesAny(text, SHIFT_NOT_FOUND) &&
        context.shiftClosedInCache &&
        context.closeCarriedServerId
        ? 'done'
        : 'not-done';
    default:
      return 'not-done';
  }
}

// The close names a shift the server knows: a server id, or a local one already mapped.
export function closesServerShift(operation: QueuedOperation, idMap: Readonly<Record<string, string>>): boolean {
  const shiftId = operation.args[0];
  if (typeof shiftId === 'number') return true;
  if (typeof shiftId !== 'string' || shiftId === '') return false;
  return !shiftId.startsWith('local-') || idMap[shiftId] !== undefined;
}

export const FAILED_QUEUE_LIMIT = 200;

// Over the limit, money operations all stay and the others stay first-come up to the limit;
// the rest moves to the archive rather than being lost.
export function limitFailedQueue(failed: readonly QueuedOperation[]): { kept: QueuedOperation[]; overflow: QueuedOperation[] } {
  if (failed.length <= FAILED_QUEUE_LIMIT) return { kept: [...failed], overflow: [] };
  const money = failed.filter((operation) => MONEY_ACTIONS.has(operation.action)).length;
  let room = Math.max(0, FAILED_QUEUE_LIMIT - money);
  const kept: QueuedOperation[] = [];
  const overflow: QueuedOperation[] = [];
  for (const operation of failed) {
    if (MONEY_ACTIONS.has(operation.action)) {
      kept.push(operation);
    } else if (room > 0) {
      kept.push(operation);
      room -= 1;
    } else {
      overflow.push(operation);
    }
  }
  return { kept, overflow };
}
