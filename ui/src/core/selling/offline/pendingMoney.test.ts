import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../../api/errors';
type Json = Record<string, unknown>;
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { EARLIER_OPERATION_CONFIRMED, pendingMoneyKey, pendingMoneySend } from './pendingMoney';

const KEY = pendingMoneyKey(['finance', 'http://127.0.0.1:8080/api', '2']);
const operation = (amount: number, clientOperationId: string): Json => ({ type: 'income', amount, toBalanceId: 5, sourceClientId: 'till-1', clientOperationId });

// A backend whose answers the test queues up; every body it was sent is kept.
function backend(...answers: (Error | null)[]) {
  const sent: Json[] = [];
  const send = vi.fn(async (body: Json) => {
    sent.push(body);
    const answer = answers.shift();
    if (answer) throw answer;
    return { id: sent.length };
  });
  return { sent, send };
}

describe('the pending copy of a money operation', () => {
  it('is sent before a newer operation after a lost answer, which then fails as already settled', async () => {
    const storage = safeStorage(memoryStorage());
    const { sent, send } = backend(new ApiConnectionError());
    await expect(pendingMoneySend(storage, KEY, send).send(operation(50_000, 'fin-1'))).rejects.toBeInstanceOf(ApiConnectionError);
    expect(storage.readJson(KEY)).toEqual(operation(50_000, 'fin-1'));

    await expect(pendingMoneySend(storage, KEY, send).send(operation(20_000, 'fin-2'))).rejects.toThrow(EARLIER_OPERATION_CONFIRMED);
    expect(sent.map((body) => body.clientOperationId)).toEqual(['fin-1', 'fin-1']);
    expect(storage.readJson(KEY)).toBeNull();

    await pendingMoneySend(storage, KEY, send).send(operation(20_000, 'fin-2'));
    expect(sent.map((body) => body.clientOperationId)).toEqual(['fin-1', 'fin-1', 'fin-2']);
  });

  it('answers a repeat of the same operation under a new client id with the earlier one\'s success', async () => {
    const storage = safeStorage(memoryStorage());
    storage.writeJson(KEY, operation(50_000, 'fin-1'));
    const { sent, send } = backend();
    await expect(pendingMoneySend(storage, KEY, send).send({ ...operation(50_000, 'fin-9'), sourceClientId: 'till-2' })).resolves.toEqual({ id: 1 });
    expect(sent).toEqual([operation(50_000, 'fin-1')]);
    expect(storage.readJson(KEY)).toBeNull();
  });

  it.each([
    ['a refusal', new ApiHttpError(422, 'Выберите баланс зачисления'), false],
    ['a conflict', new ApiHttpError(409, 'Баланс ведётся в USD'), false],
    ['a request timeout', new ApiHttpError(408, 'Request Timeout'), true],
    ['too many requests', new ApiHttpError(429, 'Too Many Requests'), true],
    ['a server error', new ApiHttpError(502, 'Bad Gateway'), true],
    ['no connection', new ApiConnectionError(), true],
  ])('after %s the copy is kept: %s', async (_name, failure, kept) => {
    const storage = safeStorage(memoryStorage());
    await expect(pendingMoneySend(storage, KEY, backend(failure).send).send(operation(50_000, 'fin-1'))).rejects.toBe(failure);
    expect(storage.readJson(KEY) !== null).toBe(kept);
  });

  it('hands its own copy over, and leaves an earlier one in place', async () => {
    const storage = safeStorage(memoryStorage());
    const own = pendingMoneySend(storage, KEY, backend(new ApiConnectionError()).send);
    await own.send(operation(50_000, 'fin-1')).catch(() => undefined);
    own.dropOwnCopy();
    expect(storage.readJson(KEY)).toBeNull();

    storage.writeJson(KEY, operation(50_000, 'fin-1'));
    const later = pendingMoneySend(storage, KEY, backend(new ApiConnectionError()).send);
    await later.send(operation(20_000, 'fin-2')).catch(() => undefined);
    later.dropOwnCopy();
    expect(storage.readJson(KEY)).toEqual(operation(50_000, 'fin-1'));
  });
});
