import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings } from '../settings/deviceSettings';
import { normalizeReceiptSettings } from '../../domain/receipt';
import type { PrintAgentTransport } from './printJobsApi';
import { startPrintAgent, PRINT_JOB_AVAILABLE_EVENT } from './startPrintAgent';

// The agent's triggers with the clock under the test's hand: what reaches the backend when.
function agentRun(lowPerformance = false) {
  const calls: string[] = [];
  const transport: PrintAgentTransport = {
    heartbeat: async () => void calls.push('heartbeat'),
    claim: async () => (calls.push('claim'), null),
    started: vi.fn(),
    complete: vi.fn(),
    fail: vi.fn(),
  };
  const win = new EventTarget();
  const doc = new EventTarget();
  const listeners = new Set<() => void>();
  const device = defaultSettings('https://api.example/api');
  const stop = startPrintAgent({
    transport,
    login: { user: null, store: { id: '1' }, register: { id: '2' } },
    deviceSettings: {
      getState: () => device,
      subscribe: (listener) => (listeners.add(listener), () => listeners.delete(listener)),
    },
    receiptSettings: async () => normalizeReceiptSettings({}),
    findCustomer: async () => null,
    printer: { getPrinters: async () => [], printReceiptHtml: vi.fn() },
    window: win,
    document: doc,
    lowPerformance,
  });
  const settingsChanged = () => listeners.forEach((listener) => listener());
  const take = () => calls.splice(0).join(',');
  return { stop, win, doc, settingsChanged, take, listeners };
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe('print agent schedule', () => {
  it('drains with a heartbeat 250 ms after start, then drains every 5 s and beats every 30 s', async () => {
    const run = agentRun();
    await vi.advanceTimersByTimeAsync(249);
    expect(run.take()).toBe('');
    await vi.advanceTimersByTimeAsync(1);
    expect(run.take()).toBe('heartbeat,claim');
    await vi.advanceTimersByTimeAsync(4_750);
    expect(run.take()).toBe('claim');
    await vi.advanceTimersByTimeAsync(25_000);
    expect(run.take()).toBe('claim,claim,claim,claim,claim,heartbeat');
    run.stop();
  });

  it('doubles the intervals on the low performance profile', async () => {
    const run = agentRun(true);
    await vi.advanceTimersByTimeAsync(250);
    run.take();
    await vi.advanceTimersByTimeAsync(45_000);
    expect(run.take()).toBe('claim,claim,claim,claim,heartbeat');
    run.stop();
  });

  it('drains on a job announcement, on "online" and on visibility; beats first when device settings change', async () => {
    const run = agentRun();
    await vi.advanceTimersByTimeAsync(250);
    run.take();
    for (const [target, event] of [
      [run.win, PRINT_JOB_AVAILABLE_EVENT],
      [run.win, 'online'],
      [run.doc, 'visibilitychange'],
    ] as const) {
      target.dispatchEvent(new Event(event));
      await vi.advanceTimersByTimeAsync(0);
      expect(run.take(), event).toBe('claim');
    }
    run.settingsChanged();
    await vi.advanceTimersByTimeAsync(0);
    expect(run.take()).toBe('heartbeat,claim');
    run.stop();
  });

  it('stop removes every timer and listener', async () => {
    const run = agentRun();
    run.stop();
    run.win.dispatchEvent(new Event(PRINT_JOB_AVAILABLE_EVENT));
    run.win.dispatchEvent(new Event('online'));
    run.doc.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(120_000);
    expect(run.take()).toBe('');
    expect(run.listeners.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});
