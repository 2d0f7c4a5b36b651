import { describe, expect, it, vi } from 'vitest';
import { createBackendRecheck, probeTimeoutFor, RECHECK_EVERY_MS, type RecheckDeps } from './backendRecheck';

const CONFIGURED = 'http://10.0.0.5:5182/api';
const PRODUCTION = 'https://shop.example/api';

function setup(over: Partial<RecheckDeps> & { answering?: string[] } = {}) {
  const timers: Array<{ run: () => void; ms: number }> = [];
  const probed: Array<[string, number]> = [];
  const answering = new Set(over.answering ?? []);
  let base = CONFIGURED;
  const spies = {
    healthCheck: vi.fn(async () => answering.has(base)),
    probe: vi.fn(async (candidate: string, timeoutMs: number) => {
      probed.push([candidate, timeoutMs]);
      return answering.has(candidate);
    }),
    adopt: vi.fn((next: string) => {
      base = next;
    }),
    markOffline: vi.fn(),
    clearTimer: vi.fn(),
  };
  const deps: RecheckDeps = {
    connectionOnline: () => false,
    pageVisible: () => true,
    browserOnline: () => true,
    currentBase: () => base,
    candidates: () => [base, PRODUCTION],
    ...spies,
    setTimer: (run, ms) => timers.push({ run, ms }),
    ...over,
  };
  return { deps: spies, recheck: createBackendRecheck(deps), timers, probed, base: () => base };
}

describe('backend re-check while realtime is down', () => {
  it('a healthy current backend ends the round without probing anything', async () => {
    const { recheck, deps } = setup({ answering: [CONFIGURED] });
    expect(await recheck.round()).toBe(true);
    expect(deps.probe).not.toHaveBeenCalled();
    expect(deps.adopt).not.toHaveBeenCalled();
  });

  it('probes the configured then the production address and moves to the one that answers', async () => {
    const { recheck, deps, probed, base } = setup({ answering: [PRODUCTION] });
    expect(await recheck.round()).toBe(true);
    expect(probed).toEqual([
      [CONFIGURED, 6_000],
      [PRODUCTION, 6_000],
    ]);
    expect(deps.adopt).toHaveBeenCalledWith(PRODUCTION);
    expect(base()).toBe(PRODUCTION);
  });

  it.each([
    ['http://127.0.0.1:5182/api', 8_000],
    ['http://localhost:5182/api', 8_000],
    ['https://shop.example/api', 6_000],
    ['not an address', 6_000],
  ])('waits for %s up to %i ms', (base, ms) => {
    expect(probeTimeoutFor(base)).toBe(ms);
  });

  it('marks offline after three failed rounds, or two with the browser offline, and a success starts the count again', async () => {
    const failing = setup();
    await failing.recheck.round();
    await failing.recheck.round();
    expect(failing.deps.markOffline).not.toHaveBeenCalled();
    await failing.recheck.round();
    expect(failing.deps.markOffline).toHaveBeenCalledTimes(1);

    const unplugged = setup({ browserOnline: () => false });
    await unplugged.recheck.round();
    expect(unplugged.deps.markOffline).not.toHaveBeenCalled();
    await unplugged.recheck.round();
    expect(unplugged.deps.markOffline).toHaveBeenCalledTimes(1);
    expect(unplugged.deps.healthCheck).not.toHaveBeenCalled();

    let healthy = false;
    const flaky = setup({ healthCheck: async () => healthy });
    await flaky.recheck.round();
    await flaky.recheck.round();
    healthy = true;
    await flaky.recheck.round();
    healthy = false;
    await flaky.recheck.round();
    await flaky.recheck.round();
    expect(flaky.deps.markOffline).not.toHaveBeenCalled();
  });

  it('does nothing while realtime is up or the page is hidden', async () => {
    for (const over of [{ connectionOnline: () => true }, { pageVisible: () => false }]) {
      const { recheck, deps } = setup(over);
      expect(await recheck.round()).toBe(false);
      expect(deps.healthCheck).not.toHaveBeenCalled();
      expect(deps.markOffline).not.toHaveBeenCalled();
    }
  });

  it('starts at once when realtime drops, repeats every 45 s, and stops when it is back', async () => {
    let online = false;
    const { recheck, deps, timers } = setup({ connectionOnline: () => online });
    recheck.connectionChanged();
    expect(deps.healthCheck).toHaveBeenCalledTimes(1);
    expect(timers.map((timer) => timer.ms)).toEqual([RECHECK_EVERY_MS]);
    recheck.connectionChanged(); // still down: no second schedule
    expect(timers).toHaveLength(1);

    await new Promise((done) => setTimeout(done, 0)); // the first round ends
    timers[0]?.run();
    await vi.waitFor(() => expect(deps.healthCheck).toHaveBeenCalledTimes(2));
    expect(timers).toHaveLength(2);

    online = true;
    recheck.connectionChanged();
    expect(deps.clearTimer).toHaveBeenCalled();
  });
});
