import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../api/errors';
import type { Row } from '../offline/cache';
import { createOfflineStore } from '../offline/offlineStore';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { createSyncStatusStore } from '../sync/syncStatusStore';
import { createDataService, isUsableCache, type ReadSpec } from './dataService';
import { createReachability, remoteCall } from './reachability';

describe('usable cache', () => {
  it.each([
    ['an empty list online', [], false, false],
    ['an empty list offline', [], true, true],
    ['null offline', null, true, false],
    ['a list with elements', [{ id: 1 }], false, true],
    ['a product page with a total only', { products: [], total: 5 }, false, true],
    ['an empty product page', { products: [], total: 0 }, false, false],
    ['a finance workspace with balances', { categories: [], balances: [{}], operations: [] }, false, true],
    ['an empty finance workspace', { categories: [], balances: [], operations: [] }, false, false],
    ['an object of branches', { branches: [] }, false, false],
    ['any other object', { baseCurrency: 'UZS' }, false, true],
  ])('%s', (_name, value, offline, expected) => expect(isUsableCache(value, offline)).toBe(expected));
});

describe('back-off window', () => {
  it.each([
    ['loopback', true, true, 800],
    ['remote, browser online', false, true, 1_200],
    ['remote, browser offline', false, false, 30_000],
  ])('%s: a network failure keeps the service offline for %#', (_name, loopback, online, windowMs) => {
    let now = 1_000_000;
    const reach = createReachability({ loopback, now: () => now, browserOnline: () => online });
    reach.failed(new ApiConnectionError());
    now += windowMs - 1;
    expect(reach.isOffline()).toBe(true);
    now += 1;
    // The browser's own offline flag still counts off loopback.
    expect(reach.isOffline()).toBe(!loopback && !online);
  });

  it('is opened by server errors but not by refusals, and closed by a success', () => {
    const reach = createReachability({ loopback: true, now: () => 0, browserOnline: () => true });
    reach.failed(new ApiHttpError(422, 'Недостаточно остатка'));
    expect(reach.isOffline()).toBe(false);
    reach.failed(new ApiHttpError(503, 'down'));
    expect(reach.isOffline()).toBe(true);
    reach.succeeded();
    expect(reach.isOffline()).toBe(false);
  });

  it('fails at once inside the window unless the call forces the backend', async () => {
    const reach = createReachability({ loopback: true, now: () => 0, browserOnline: () => true });
    reach.failed(new ApiConnectionError());
    const work = vi.fn(async () => 'answer');
    await expect(remoteCall(reach, work)).rejects.toThrow('API недоступен');
    expect(work).not.toHaveBeenCalled();
    await expect(remoteCall(reach, work, { forceRemote: true })).resolves.toBe('answer');
  });
});

function setup(backend: { down: boolean; value: Row[] }) {
  const store = createOfflineStore({ host: null, database: { read: async () => null, write: async () => undefined }, local: safeStorage(memoryStorage()) });
  const status = createSyncStatusStore({ local: safeStorage(memoryStorage()) });
  let now = 0;
  const reach = createReachability({ loopback: true, now: () => now, browserOnline: () => true });
  const scheduleFlush = vi.fn();
  const service = createDataService({ store, reach, status, runtime: 'browser', offlineModeEnabled: () => false, scheduleFlush });
  const remote = vi.fn(async () => {
    if (backend.down) throw new ApiConnectionError();
    return backend.value;
  });
  const spec: ReadSpec<Row[]> = {
    remote,
    write: (cache, value) => void (cache.orders = value),
    read: (cache) => cache.orders,
  };
  return { service, spec, remote, scheduleFlush, store, advance: (ms: number) => (now += ms) };
}

describe('read-through and write-through', () => {
  it('answers from the copy when the backend goes away, then from the backend again', async () => {
    const backend = { down: false, value: [{ id: 'c1' }] };
    const { service, spec, remote, advance } = setup(backend);
    await expect(service.read(spec)).resolves.toEqual([{ id: 'c1' }]);
    backend.down = true;
    backend.value = [{ id: 'c2' }];
    await expect(service.read(spec)).resolves.toEqual([{ id: 'c1' }]);
    // Inside the window the backend is not even asked.
    const calls = remote.mock.calls.length;
    await expect(service.read(spec)).resolves.toEqual([{ id: 'c1' }]);
    expect(remote.mock.calls.length).toBe(calls);
    backend.down = false;
    advance(1_000);
    await expect(service.read(spec)).resolves.toEqual([{ id: 'c2' }]);
  });

  it('raises the failure when neither the backend nor the copy has an answer', async () => {
    const { service, spec } = setup({ down: true, value: [] });
    await expect(service.read({ ...spec, read: () => null })).rejects.toBeInstanceOf(ApiConnectionError);
  });

  it('queues a write made offline, but a browser without offline mode refuses a sale instead', async () => {
    const { service, store, scheduleFlush } = setup({ down: true, value: [] });
    const spec = {
      remote: async () => {
        throw new ApiConnectionError();
      },
      local: (cache: Record<string, unknown>, args: unknown[], makeId: (kind: string) => string) => {
        const order = { ...(args[0] as object), id: makeId('order'), offlinePending: true };
        cache.orders = [...(cache.orders as unknown[]), order];
        return order;
      },
      queueArgs: (result: { id: string }, args: unknown[]) => [{ ...(args[0] as object), id: result.id }],
    };
    const order = (await service.write('createOrder', [{ total: 5 }], spec)) as { id: string; offlinePending?: boolean };
    expect(order.offlinePending).toBe(true);
    expect(order.id).toMatch(/^local-order-/);
    const record = await store.current();
    expect(record.queue).toMatchObject([{ action: 'createOrder', args: [{ total: 5, id: order.id }] }]);
    expect(scheduleFlush).toHaveBeenCalledWith(2500);

    await expect(service.write('createSale', [{ total: 5 }], spec)).rejects.toBeInstanceOf(ApiConnectionError);
    expect((await store.current()).queue).toHaveLength(1);
  });
});
