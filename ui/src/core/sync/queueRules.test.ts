import { describe, expect, it } from 'vitest';
import type { QueuedOperation } from '../offline/record';
import {
  alreadyDone,
  FAILED_QUEUE_LIMIT,
  isResolvedFailure,
  isRetryableError,
  limitFailedQueue,
  retryDelayMs,
  selectRetries,
} from './queueRules';

const op = (action: string, extra: Partial<QueuedOperation> = {}): QueuedOperation => ({
  id: `local-op-${action}-${Math.random()}`,
  action,
  args: [],
  createdAt: '2026-12-15T10:00:00.000Z',
  ...extra,
});

describe('retryable errors', () => {
  it.each([
    ['createOrder', '', true],
    ['createOrder', 'Склад продаж не настроен', true],
    ['createOrder', 'Network request failed', true],
    ['createOrder', 'Сессия кассы истекла', true],
    ['createOrder', 'Касса занята другим устройством', true],
    ['createOrder', 'Недостаточно остатка', false],
    ['createOrder', 'Смена не открыта', false],
    ['createSale', 'Смена не открыта', true],
    ['closeShift', 'shift is not open', true],
    ['createSale', 'Сумма оплат не совпадает', true],
    ['createOrder', 'Сумма оплат не совпадает', false],
    ['createCustomer', 'Клиент с таким номером уже существует', false],
  ])('%s failing with "%s" is retryable: %s', (action, text, expected) => {
    expect(isRetryableError(action, text)).toBe(expected);
  });

  it('waits 15 s × attempts, the longest wait reached being 225 s', () => {
    expect([1, 2, 3, 15].map(retryDelayMs)).toEqual([15_000, 30_000, 45_000, 225_000]);
  });

  it('selects due retries oldest first, all of them when forced', () => {
    const now = Date.parse('2026-12-15T10:10:00.000Z');
    const at = (secondsAgo: number) => new Date(now - secondsAgo * 1000).toISOString();
    // Newest first, as the failed queue keeps them.
    const failed = [
      op('createSale', { id: 'newest', attempts: 1, lastError: 'склад продаж', lastTriedAt: at(10) }),
      op('createSale', { id: 'refused', attempts: 1, lastError: 'Недостаточно остатка', lastTriedAt: at(600) }),
      op('closeShift', { id: 'spent', attempts: 16, lastError: 'смена', lastTriedAt: at(600) }),
      op('openShift', { id: 'waited', attempts: 2, lastError: 'смена', lastTriedAt: at(31) }),
      op('createSale', { id: 'oldest', attempts: 1, lastError: 'timeout', lastTriedAt: at(16) }),
    ];
    expect(selectRetries(failed, false, now).map((entry) => entry.id)).toEqual(['oldest', 'waited']);
    expect(selectRetries(failed, true, now).map((entry) => entry.id)).toEqual(['oldest', 'waited', 'spent', 'refused', 'newest']);
  });
});

describe('already done and resolved', () => {
  const notFound = { status: 404, code: undefined, message: 'Смена не найдена. Обновите страницу и попробуйте снова.' };

  it.each([
    ['a held receipt replay', op('createHeldReceipt'), { status: 409, code: 'HELD_RECEIPT_ALREADY_PROCESSED', message: '' }, true, true, 'done'],
    ['a sale replay, relearning its ids', op('createSale'), { status: 409, code: 'SALE_ALREADY_PROCESSED', message: '' }, true, true, 'done-relearn'],
    ['a restore of a gone held receipt', op('restoreHeldReceipt'), { status: 404, code: undefined, message: 'held receipt not found' }, true, true, 'done'],
    ['a close of a known server shift', op('closeShift'), notFound, true, true, 'done'],
    ['a close whose shift never got a server id', op('closeShift'), notFound, true, false, 'not-done'],
    ['a close of a shift the copy shows open', op('closeShift'), notFound, false, true, 'not-done'],
    ['an ordinary refusal', op('createSale'), { status: 422, code: undefined, message: 'Недостаточно остатка' }, true, true, 'not-done'],
  ])('%s', (_name, operation, failure, shiftClosedInCache, closeCarriedServerId, expected) => {
    expect(alreadyDone(operation, failure, { shiftClosedInCache, closeCarriedServerId })).toBe(expected);
  });

  it('drops on load only failures the server has settled', () => {
    const idMap = { 'local-shift-1-aaaaaa': '41' };
    const cases: [QueuedOperation, boolean][] = [
      [op('createSale', { lastError: 'Sale was already processed' }), true],
      [op('deleteHeldReceipt', { lastError: 'Отложенный чек не найден' }), true],
      [op('closeShift', { args: ['17', {}], lastError: 'shift not found' }), true],
      [op('closeShift', { args: ['local-shift-1-aaaaaa', {}], lastError: 'shift not found' }), true],
      [op('closeShift', { args: ['local-shift-2-bbbbbb', {}], lastError: 'shift not found' }), false],
      [op('createOrder', { lastError: 'already processed' }), false],
    ];
    expect(cases.map(([operation]) => isResolvedFailure(operation, idMap))).toEqual(cases.map(([, resolved]) => resolved));
  });
});

describe('failed queue limit', () => {
  it('keeps every money operation and moves the overflow of the others to the archive, in order', () => {
    const failed = Array.from({ length: 250 }, (_, index) =>
      op(index % 25 < 6 ? 'createSale' : 'createOrder', { id: String(index) }),
    );
    const sales = failed.filter((entry) => entry.action === 'createSale');
    expect(sales).toHaveLength(60);
    const { kept, overflow } = limitFailedQueue(failed);
    expect(kept).toHaveLength(FAILED_QUEUE_LIMIT);
    expect(kept.filter((entry) => entry.action === 'createSale')).toEqual(sales);
    const keptOthers = kept.filter((entry) => entry.action !== 'createSale');
    expect(keptOthers).toEqual(failed.filter((entry) => entry.action !== 'createSale').slice(0, 140));
    // Nothing the till accepted disappears.
    expect([...kept, ...overflow].map((entry) => entry.id).sort()).toEqual(failed.map((entry) => entry.id).sort());
    expect(overflow).toHaveLength(50);
  });
});
