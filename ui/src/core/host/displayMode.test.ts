import { describe, expect, it, vi } from 'vitest';
import { readDisplayMode, toggleDisplayMode } from './displayMode';
import type { WindowDisplayMode, WindowDisplayState } from './commands/window';

const state = (mode: WindowDisplayMode): WindowDisplayState => ({
  ok: true,
  mode,
  fullscreen: mode === 'fullscreen',
  maximized: false,
});
const fail = () => Promise.reject(new Error('unknown command'));

function host(overrides: Partial<Record<string, () => Promise<unknown>>>) {
  const calls: string[] = [];
  const entry = (name: string) => () => {
    calls.push(name);
    const impl = overrides[name];
    return (impl ? impl() : fail()) as Promise<WindowDisplayState>;
  };
  return {
    calls,
    host: {
      getWindowDisplayMode: entry('getWindowDisplayMode'),
      toggleWindowDisplayMode: entry('toggleWindowDisplayMode'),
      restoreWindow: entry('restoreWindow'),
      maximizeWindow: entry('maximizeWindow'),
    },
  };
}

describe('display mode toggle', () => {
  it.each<[string, WindowDisplayMode, Partial<Record<string, () => Promise<unknown>>>, WindowDisplayMode, string[]]>([
    ['toggle answers', 'fullscreen', { toggleWindowDisplayMode: async () => state('windowed') }, 'windowed', ['toggleWindowDisplayMode']],
    ['toggle fails while full screen', 'fullscreen', { restoreWindow: async () => state('windowed') }, 'windowed', ['toggleWindowDisplayMode', 'restoreWindow']],
    ['toggle fails while windowed', 'windowed', { maximizeWindow: async () => state('fullscreen') }, 'fullscreen', ['toggleWindowDisplayMode', 'maximizeWindow']],
    ['fallback answers without a mode', 'fullscreen', { restoreWindow: async () => null }, 'windowed', ['toggleWindowDisplayMode', 'restoreWindow']],
    ['fallback answers without a mode, windowed', 'windowed', { maximizeWindow: async () => ({}) }, 'fullscreen', ['toggleWindowDisplayMode', 'maximizeWindow']],
    // The host's own answer wins over what the UI believed.
    ['fallback reports the real mode', 'fullscreen', { restoreWindow: async () => state('fullscreen') }, 'fullscreen', ['toggleWindowDisplayMode', 'restoreWindow']],
  ])('%s', async (_name, believed, overrides, expected, expectedCalls) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host: h, calls } = host(overrides);
    await expect(toggleDisplayMode(h, believed)).resolves.toBe(expected);
    expect(calls).toEqual(expectedCalls);
  });

  it('fails when the fallback fails too', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { host: h } = host({});
    await expect(toggleDisplayMode(h, 'fullscreen')).rejects.toThrow('unknown command');
  });
});

describe('display mode read', () => {
  it.each<[string, unknown, WindowDisplayMode | undefined]>([
    ['ok windowed', state('windowed'), 'windowed'],
    ['not ok', { ok: false, mode: 'windowed', fullscreen: false, maximized: false }, undefined],
  ])('%s', async (_name, answer, expected) => {
    const { host: h } = host({ getWindowDisplayMode: async () => answer });
    await expect(readDisplayMode(h)).resolves.toBe(expected);
  });
});
