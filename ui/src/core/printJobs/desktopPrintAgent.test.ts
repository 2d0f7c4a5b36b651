import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ClientCore } from '../clientCore';
import { createAuthStore } from '../auth/authStore';
import type { PosUser } from '../auth/sessionRecord';
import { defaultSystemBehavior } from '../auth/systemBehavior';
import type { HostAdapter } from '../host';
import { mapBranch } from '../registers/records';
import { createSettingsStore } from '../settings/settingsStore';
import { safeStorage } from '../storage/keyValue';
import { createDesktopPrintAgent } from './desktopPrintAgent';

// A client core with only what the agent reads: who is signed in, the device settings, the
// backend calls and the host.
function core(host: boolean, claim: () => Promise<unknown> = async () => ({ job: null })) {
  const paths: string[] = [];
  const auth = createAuthStore(safeStorage(null));
  const fake = {
    host: host ? ({ getPrinters: async () => [], printReceiptHtml: vi.fn() } as unknown as HostAdapter) : null,
    auth,
    settings: createSettingsStore({ productionBase: 'https://api.example/api', retiredHosts: [], storage: null }),
    request: async (path: string) => {
      paths.push(path);
      return path === '/pos/print-agent/claim' ? claim() : { settings: {} };
    },
  } as unknown as ClientCore;
  const signIn = (registerId: string) =>
    auth.getState().setSession({
      user: { id: '7', name: 'Dilnoza' } as PosUser,
      store: mapBranch({ id: 1, name: 'Chilonzor' }),
      register: { id: registerId, name: 'Kassa', storeId: '1', code: '', photoUrl: '', logoUrl: '' },
      systemBehavior: defaultSystemBehavior(),
    });
  const agentCalls = () => paths.splice(0).filter((path) => path.startsWith('/pos/print-agent'));
  return { fake, agent: createDesktopPrintAgent(fake), signIn, agentCalls, logout: () => auth.getState().logout() };
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const options = () => ({ queryCache: new QueryClient(), window: new EventTarget() as Window, document: new EventTarget() as Document });

describe('desktop print agent', () => {
  it('runs only while someone is signed in at a register, and starts afresh on another register', async () => {
    const till = core(true);
    const stop = till.agent.run(options());
    await vi.advanceTimersByTimeAsync(10_000);
    expect(till.agentCalls()).toEqual([]);

    till.signIn('2');
    await vi.advanceTimersByTimeAsync(250);
    expect(till.agentCalls()).toEqual(['/pos/print-agent/heartbeat', '/pos/print-agent/claim']);

    till.signIn('3');
    await vi.advanceTimersByTimeAsync(250);
    expect(till.agentCalls()).toEqual(['/pos/print-agent/heartbeat', '/pos/print-agent/claim']);

    till.logout();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(till.agentCalls()).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
    stop();
  });

  it('does nothing outside the desktop host', async () => {
    const browser = core(false);
    browser.agent.run(options());
    browser.signIn('2');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(browser.agentCalls()).toEqual([]);
  });

  // Two agents of one device would claim jobs beside each other, each printing with its own idea
  // of the printer.
  it('a second start on the same till replaces the first', async () => {
    const till = core(true);
    till.agent.run(options());
    const stop = till.agent.run(options());
    till.signIn('2');
    await vi.advanceTimersByTimeAsync(5_250);
    expect(till.agentCalls()).toEqual(['/pos/print-agent/heartbeat', '/pos/print-agent/claim', '/pos/print-agent/claim']);
    stop();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('an agent started while the stopped one still drains waits for that drain to end', async () => {
    let answer: (value: unknown) => void = () => undefined;
    const claims: Array<Promise<unknown>> = [];
    const till = core(true, () => {
      const pending = new Promise((resolve) => (answer = resolve));
      claims.push(pending);
      return claims.length === 1 ? pending : Promise.resolve({ job: null });
    });
    const stop = till.agent.run(options());
    till.signIn('2');
    await vi.advanceTimersByTimeAsync(250);
    expect(till.agentCalls()).toEqual(['/pos/print-agent/heartbeat', '/pos/print-agent/claim']);

    till.signIn('3');
    await vi.advanceTimersByTimeAsync(5_000);
    expect(till.agentCalls()).toEqual([]);

    answer({ job: null });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(till.agentCalls()).toEqual(['/pos/print-agent/claim']);
    stop();
  });
});
