import { describe, expect, it, vi } from 'vitest';
import { CLOSE_NOT_ALLOWED, installCloseGuard } from './closeGuard';

function fakeHost(closeOk = true) {
  let denied: () => void = () => undefined;
  const permissions: boolean[] = [];
  const host = {
    setClosePermission: vi.fn(async (allowed: boolean) => {
      permissions.push(allowed);
      return { ok: true as const, allowed };
    }),
    onCloseDenied: vi.fn((listener: () => void) => {
      denied = listener;
      return () => undefined;
    }),
    closeWindow: vi.fn(async () => ({ ok: closeOk })),
  };
  return { host, permissions, deny: () => denied() };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('close guard', () => {
  it('refuses a cashier without the right, with the notice for 4 s', async () => {
    const { host, permissions, deny } = fakeHost();
    const notify = vi.fn();
    const approve = vi.fn();
    const stop = installCloseGuard({ host, canCloseApp: () => false, approve, notify });
    deny();
    await settle();
    expect(notify).toHaveBeenCalledWith({ tone: 'warning', description: CLOSE_NOT_ALLOWED, durationMs: 4000 });
    expect(approve).not.toHaveBeenCalled();
    expect(host.closeWindow).not.toHaveBeenCalled();
    stop();
    expect(permissions).toEqual([false, true]);
  });

  it.each([
    ['approved and closed', async () => 'token', true, [false, true], 0],
    ['approved but the window stayed', async () => 'token', false, [false, true, false], 0],
    ['cancelled', async () => Promise.reject(new Error('Действие отменено')), true, [false], 1],
  ])('with the right: %s', async (_name, approve, closeOk, expected, notices) => {
    const { host, permissions, deny } = fakeHost(closeOk);
    const notify = vi.fn();
    installCloseGuard({ host, canCloseApp: () => true, approve, notify });
    deny();
    // A second close while the first waits starts nothing new.
    deny();
    await settle();
    await settle();
    expect(permissions).toEqual(expected);
    expect(notify).toHaveBeenCalledTimes(notices);
    expect(host.closeWindow).toHaveBeenCalledTimes(notices === 0 ? 1 : 0);
  });
});
