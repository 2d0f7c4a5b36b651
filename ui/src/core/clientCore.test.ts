import { describe, expect, it } from 'vitest';
import { ApiConnectionError } from './api/errors';
import type { PosUser } from './auth/sessionRecord';
import { createClientCore } from './clientCore';
import { memoryStorage, memoryStore } from './storage/keyValue';

// The browser is offline, so every write either queues or fails at once.
function offlineCore() {
  return createClientCore({
    host: null,
    configuredBase: 'https://shop.example/api',
    pageOrigin: 'https://shop.example',
    pageProtocol: 'https:',
    localStorage: memoryStorage() as unknown as Storage,
    sessionStorage: memoryStorage() as unknown as Storage,
    database: memoryStore(),
    fetch: () => Promise.reject(new TypeError('network down')),
    networkUp: () => false,
  });
}

const spec = {
  remote: () => Promise.resolve({ id: 'server' }),
  local: () => ({ id: 'local-held-1' }),
};

describe('client core: actions the approval list keeps online', () => {
  it.each([
    [['pos.sales.hold'], 'fails'],
    [['pos.sales.refund'], 'queues'],
    [[], 'queues'],
  ])('a held receipt offline with the list %j %s', async (list, outcome) => {
    const core = offlineCore();
    core.auth.setState({ user: { id: '5', adminApprovalPermissions: list } as unknown as PosUser });
    const writing = core.data.write('createHeldReceipt', [{ items: [] }], spec);
    if (outcome === 'fails') {
      await expect(writing).rejects.toBeInstanceOf(ApiConnectionError);
      expect((await core.offline.current()).queue).toHaveLength(0);
    } else {
      await expect(writing).resolves.toEqual({ id: 'local-held-1' });
      expect((await core.offline.current()).queue.map((operation) => operation.action)).toEqual(['createHeldReceipt']);
    }
  });
});
