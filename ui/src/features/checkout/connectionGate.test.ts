import { describe, expect, it } from 'vitest';
import { backendReadyForSale } from './connectionGate';

describe('whether a sale may go before payment', () => {
  it.each([
    ['browser without offline mode, backend answers', true, false, true, true, true],
    ['browser without offline mode, backend away', true, false, true, false, false],
    ['browser without offline mode, device offline', true, false, false, true, false],
    ['browser with offline mode, backend away', true, true, true, false, true],
    ['desktop, backend away', false, false, false, false, true],
  ] as const)('%s', async (_name, browser, offlineMode, online, healthy, expected) => {
    let asked = 0;
    const check = async () => {
      asked += 1;
      return healthy;
    };
    expect(await backendReadyForSale({ browser, offlineMode }, () => online, check)).toBe(expected);
    // Only a browser without offline mode waits for the backend's answer.
    if (!browser || offlineMode) expect(asked).toBe(0);
  });

  it('counts a failing health check as no connection', async () => {
    expect(await backendReadyForSale({ browser: true, offlineMode: false }, () => true, () => Promise.reject(new Error('boom')))).toBe(false);
  });
});
