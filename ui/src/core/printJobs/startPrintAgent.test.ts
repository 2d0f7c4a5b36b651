import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings } from '../settings/deviceSettings';
import { createSettingsStore } from '../settings/settingsStore';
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
  let device = defaultSettings('https://api.example/api');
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
  const settingsChanged = (patch: Partial<typeof device>) => {
    device = { ...device, ...patch };
    listeners.forEach((listener) => listener());
  };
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
    run.settingsChanged({ receiptPrinterName: 'Kassa-80' });
    await vi.advanceTimersByTimeAsync(0);
    expect(run.take()).toBe('heartbeat,claim');
    run.settingsChanged({ apiStatus: 'offline' });
    await vi.advanceTimersByTimeAsync(0);
    expect(run.take()).toBe('');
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

  // The settings store also holds the backend's reachability, and a successful read reports it
  // again: the heartbeat's own settings load must not set off the next heartbeat.
  it('a heartbeat whose settings load reports the backend reachable beats once', async () => {
    const store = createSettingsStore({ productionBase: 'https://api.example/api', retiredHosts: [], storage: null });
    let beats = 0;
    const stop = startPrintAgent({
      transport: { heartbeat: async () => void (beats += 1), claim: async () => null, started: vi.fn(), complete: vi.fn(), fail: vi.fn() },
      login: { user: null, store: { id: '1' }, register: { id: '2' } },
      deviceSettings: store,
      // As the real loader does: the cached copy at once, the backend's answer a moment later.
      receiptSettings: async () => {
        setTimeout(() => store.getState().setApiStatus('online'), 20);
        return normalizeReceiptSettings({});
      },
      findCustomer: async () => null,
      printer: { getPrinters: async () => [], printReceiptHtml: vi.fn() },
      window: new EventTarget(),
      document: new EventTarget(),
    });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(beats).toBe(1);
    stop();
  });
});
