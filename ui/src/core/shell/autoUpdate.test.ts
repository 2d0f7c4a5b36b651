import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppUpdateState, AppUpdateStatus } from '../host/commands/updates';
import { startAutoUpdate, UPDATE_FAILED_WARNING } from './autoUpdate';

const HOUR = 60 * 60 * 1000;
const status = (state: AppUpdateState, message?: string): AppUpdateStatus => ({ state, currentVersion: '1.1.57', ...(message ? { message } : {}) });

// A host whose check answers with the next of `answers` (the last one repeats), after `delayMs`.
function fakeHost(answers: Array<AppUpdateStatus | Error>, delayMs = 0) {
  const calls: string[] = [];
  const online = new EventTarget();
  const warn = vi.fn();
  let index = 0;
  const later = async <T>(value: T | Error): Promise<T> => {
    if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
    if (value instanceof Error) throw value;
    return value;
  };
  const deps = {
    check: () => {
      calls.push('check');
      const answer = answers[Math.min(index++, answers.length - 1)]!;
      return later(answer);
    },
    install: () => {
      calls.push('install');
      return later(status('ready'));
    },
    onOnline: (listener: () => void) => {
      online.addEventListener('online', listener);
      return () => online.removeEventListener('online', listener);
    },
    warn,
  };
  return { deps, calls, warn, goOnline: () => online.dispatchEvent(new Event('online')) };
}

describe('automatic update', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    { profile: 'standard' as const, firstMs: 8_000 },
    { profile: 'low' as const, firstMs: 45_000 },
  ])('$profile: first check $firstMs ms after sign-in, then every 6 hours', async ({ profile, firstMs }) => {
    const host = fakeHost([status('idle')]);
    startAutoUpdate({ ...host.deps, profile });
    await vi.advanceTimersByTimeAsync(firstMs - 1);
    expect(host.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.calls).toEqual(['check']);
    await vi.advanceTimersByTimeAsync(6 * HOUR - 1);
    expect(host.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(6 * HOUR);
    expect(host.calls).toHaveLength(3);
    expect(host.warn).not.toHaveBeenCalled();
  });

  it('installs at once when the check finds an update, and only then', async () => {
    const host = fakeHost([status('available'), status('idle')]);
    startAutoUpdate({ ...host.deps, profile: 'standard' });
    await vi.advanceTimersByTimeAsync(8_000);
    expect(host.calls).toEqual(['check', 'install']);
    await vi.advanceTimersByTimeAsync(6 * HOUR);
    expect(host.calls).toEqual(['check', 'install', 'check']);
  });

  it('checks when the network comes back, without waiting for the schedule', async () => {
    const host = fakeHost([status('idle')]);
    startAutoUpdate({ ...host.deps, profile: 'standard' });
    host.goOnline();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.calls).toEqual(['check']);
  });

  it('never runs two checks at once', async () => {
    // The check takes a minute; the network comes back twice meanwhile.
    const host = fakeHost([status('available')], 60_000);
    startAutoUpdate({ ...host.deps, profile: 'standard' });
    await vi.advanceTimersByTimeAsync(8_000);
    host.goOnline();
    await vi.advanceTimersByTimeAsync(30_000);
    host.goOnline();
    await vi.advanceTimersByTimeAsync(30_000);
    // The install is part of the same run: still nothing new.
    host.goOnline();
    expect(host.calls).toEqual(['check', 'install']);
    await vi.advanceTimersByTimeAsync(60_000);
    host.goOnline();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.calls).toEqual(['check', 'install', 'check']);
  });

  it.each([
    { case: 'a failed call', answer: new Error('host gone'), detail: new Error('host gone') },
    { case: 'an error status', answer: status('error', 'Войдите в кассу перед проверкой обновления'), detail: 'Войдите в кассу перед проверкой обновления' },
  ])('$case is a warning, and the next trigger tries again', async ({ answer, detail }) => {
    const host = fakeHost([answer, status('idle')]);
    startAutoUpdate({ ...host.deps, profile: 'standard' });
    await vi.advanceTimersByTimeAsync(8_000);
    expect(host.warn).toHaveBeenCalledExactlyOnceWith(UPDATE_FAILED_WARNING, detail);
    host.goOnline();
    await vi.advanceTimersByTimeAsync(0);
    expect(host.calls).toEqual(['check', 'check']);
    expect(host.warn).toHaveBeenCalledOnce();
  });

  it('does nothing more once stopped (signed out)', async () => {
    const host = fakeHost([status('idle')]);
    const stop = startAutoUpdate({ ...host.deps, profile: 'standard' });
    await vi.advanceTimersByTimeAsync(8_000);
    stop();
    host.goOnline();
    await vi.advanceTimersByTimeAsync(12 * HOUR);
    expect(host.calls).toEqual(['check']);
  });
});
