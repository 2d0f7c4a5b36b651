import { describe, expect, it, vi } from 'vitest';
import { createFakeBridge, settle } from '../../test/fakeBridge';
import { createHostChannel, HostUnavailableError } from './channel';

describe('host channel without a bridge', () => {
  const channel = createHostChannel(() => undefined);

  it.each([
    ['call', () => channel.call('pos_session_read')],
    ['callBinary', () => channel.callBinary('receipt_print_raster', {}, new Uint8Array(4))],
  ])('%s rejects naming the command', async (_kind, run) => {
    const attempt = run();
    await expect(attempt).rejects.toBeInstanceOf(HostUnavailableError);
    await expect(attempt).rejects.toThrow(/недоступна.*(pos_session_read|receipt_print_raster)$/);
  });

  it('subscribe hands back a harmless unsubscribe', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const unsubscribe = channel.subscribe('window:close-denied', () => {});
    expect(() => unsubscribe()).not.toThrow();
  });
});

describe('host channel calls', () => {
  it('passes the host error message through unchanged', async () => {
    const channel = createHostChannel(() => ({
      invoke: () => Promise.reject(new Error('файловая операция не удалась: диск полон')),
      invokeBinary: () => Promise.reject(new Error('unused')),
      listen: () => new Promise(() => {}),
    }));
    await expect(channel.call('offline_data_write', { value: 1 })).rejects.toThrow(
      'файловая операция не удалась: диск полон',
    );
  });

  it('looks the bridge up per call, so a bridge that appears later is used', async () => {
    const fake = createFakeBridge(() => 'answer');
    let current: typeof fake.bridge | undefined = undefined;
    const channel = createHostChannel(() => current);
    await expect(channel.call('anydesk_open')).rejects.toBeInstanceOf(HostUnavailableError);
    current = fake.bridge;
    await expect(channel.call('anydesk_open')).resolves.toBe('answer');
    expect(fake.calls).toEqual([{ name: 'anydesk_open', args: {} }]);
  });
});

describe('host channel subscriptions', () => {
  it('delivers events while subscribed and releases the host side on unsubscribe', async () => {
    const fake = createFakeBridge();
    const channel = createHostChannel(() => fake.bridge);
    const received: unknown[] = [];

    const unsubscribe = channel.subscribe('app-update:status', (payload) => received.push(payload));
    const [listen] = fake.listens;
    listen!.confirm();
    await settle();
    listen!.handler({ state: 'checking' });
    unsubscribe();
    unsubscribe();
    listen!.handler({ state: 'idle' });

    expect(listen!.event).toBe('app-update:status');
    expect(received).toEqual([{ state: 'checking' }]);
    expect(listen!.unlisten.calls).toBe(1);
  });

  it('unsubscribe before the host confirms drops the subscription on confirmation', async () => {
    const fake = createFakeBridge();
    const channel = createHostChannel(() => fake.bridge);
    const handler = vi.fn();

    const unsubscribe = channel.subscribe('app-update:status', handler);
    unsubscribe();
    const [listen] = fake.listens;
    // The host may already route an event to the page before its confirmation arrives.
    listen!.handler({ state: 'checking' });
    expect(listen!.unlisten.calls).toBe(0);

    listen!.confirm();
    await settle();
    listen!.handler({ state: 'idle' });

    expect(handler).not.toHaveBeenCalled();
    expect(listen!.unlisten.calls).toBe(1);
  });
});
