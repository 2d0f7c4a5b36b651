import { describe, expect, it, vi } from 'vitest';
import { checkHealth, createHealthMonitor } from './health';

const BASE = 'https://shop.example/api';

function fetchReplies(replies: Array<{ status: number; body: string } | Error>) {
  return vi.fn(async () => {
    const next = replies.shift() ?? { status: 200, body: '{"ok":true}' };
    if (next instanceof Error) throw next;
    return new Response(next.body, { status: next.status });
  });
}

describe('checkHealth', () => {
  it.each([
    ['ok true', [{ status: 200, body: '{"ok":true}' }], true, 1],
    ['ok as text "true"', [{ status: 200, body: '{"ok":"true"}' }], false, 1],
    ['HTML page', [{ status: 200, body: '<!doctype html>' }], false, 1],
    ['503 then healthy', [{ status: 503, body: '' }, { status: 200, body: '{"ok":true}' }], true, 2],
    ['404 is not retried', [{ status: 404, body: '{"ok":true}' }], false, 1],
    ['network failure then healthy', [new TypeError('Failed to fetch'), { status: 200, body: '{"ok":true}' }], true, 2],
    ['a non-network failure is not retried', [new Error('boom')], false, 1],
  ] as const)('%s → %s', async (_name, replies, expected, calls) => {
    const fetch = fetchReplies([...replies]);
    const healthy = await checkHealth(BASE, { host: null, transport: { fetch, sleep: async () => {}, isOnline: () => true } });
    expect(healthy).toBe(expected);
    expect(fetch).toHaveBeenCalledTimes(calls);
    expect(fetch).toHaveBeenCalledWith(BASE + '/health/live', expect.objectContaining({ cache: 'no-store' }));
  });

  it('is false at once while the browser is offline', async () => {
    const fetch = fetchReplies([]);
    expect(await checkHealth(BASE, { host: null, transport: { fetch, isOnline: () => false } })).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('goes through the host with an Accept header', async () => {
    const apiRequest = vi.fn(async () => ({ ok: true, status: 200, statusText: '', body: '{"ok":true}', headers: {} }));
    expect(await checkHealth(BASE + '/', { host: { apiRequest }, transport: { isOnline: () => true } }, { path: '/health' })).toBe(true);
    expect(apiRequest).toHaveBeenCalledWith({ url: BASE + '/health', method: 'GET', headers: { accept: 'application/json' } });
  });
});

describe('health monitor', () => {
  it('joins checks in flight, trusts a recent success and tells its listeners', async () => {
    let clock = 1_000;
    let release!: (healthy: boolean) => void;
    const probe = vi.fn(() => new Promise<boolean>((resolve) => (release = resolve)));
    const monitor = createHealthMonitor({ host: null, probe, now: () => clock });
    const heard: boolean[] = [];
    monitor.subscribe((healthy) => heard.push(healthy));

    expect(await monitor.check()).toBe(false); // nothing configured yet
    monitor.configure(BASE + '/');
    const a = monitor.check();
    const b = monitor.warmup();
    release(true);
    expect([await a, await b]).toEqual([true, true]);
    expect(probe).toHaveBeenCalledTimes(1);
    expect(heard).toEqual([true]);

    clock += 30_000;
    expect(await monitor.check()).toBe(true);
    expect(probe).toHaveBeenCalledTimes(1);

    clock += 20_000;
    const stale = monitor.check();
    release(false);
    expect(await stale).toBe(false);
    expect(monitor.isRecentlyHealthy()).toBe(false);

    // A new address forgets what the old one said.
    monitor.configure('https://other.example/api');
    expect(monitor.isRecentlyHealthy(Infinity)).toBe(false);
  });
});
