import { describe, expect, it, vi } from 'vitest';
import { settle } from '../../test/fakeBridge';
import { scheduleWindowReady } from './ready';
import type { WindowActionResult } from './commands/window';

function frames() {
  const queued: Array<() => void> = [];
  return {
    requestFrame: (callback: () => void) => queued.push(callback),
    runNextFrame: () => queued.splice(0).forEach((callback) => callback()),
    get pending() {
      return queued.length;
    },
  };
}

describe('window ready handshake', () => {
  it('asks the host once, on the next frame', async () => {
    const frame = frames();
    const markWindowReady = vi.fn(async (): Promise<WindowActionResult> => ({ ok: true }));

    expect(scheduleWindowReady({ adapter: { markWindowReady }, search: '', ...frame })).toBe(true);
    expect(markWindowReady).not.toHaveBeenCalled();

    frame.runNextFrame();
    frame.runNextFrame();
    await settle();
    expect(markWindowReady).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['customer display page', '?customer-display=1'],
    ['customer display test page', '?lang=ru&customer-display=test'],
  ])('is skipped on the %s', (_name, search) => {
    const frame = frames();
    const markWindowReady = vi.fn(async (): Promise<WindowActionResult> => ({ ok: true }));

    expect(scheduleWindowReady({ adapter: { markWindowReady }, search, ...frame })).toBe(false);
    frame.runNextFrame();
    expect(frame.pending).toBe(0);
    expect(markWindowReady).not.toHaveBeenCalled();
  });

  it('is skipped without a host', () => {
    const frame = frames();
    expect(scheduleWindowReady({ adapter: null, search: '', ...frame })).toBe(false);
    expect(frame.pending).toBe(0);
  });

  it.each([
    ['rejects', () => Promise.reject(new Error('current webview is not a WebviewWindow'))],
    ['throws', (): Promise<WindowActionResult> => {
      throw new Error('bridge gone');
    }],
  ])('ignores a ready call that %s', async (_name, markWindowReady) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const frame = frames();
    scheduleWindowReady({ adapter: { markWindowReady }, search: '', ...frame });

    expect(() => frame.runNextFrame()).not.toThrow();
    await settle();
    expect(warn).toHaveBeenCalledTimes(1);
  });
});
