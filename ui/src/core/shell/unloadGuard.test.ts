// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { installUnloadGuard, receiptHasLines } from './unloadGuard';

function leave(target: EventTarget): { cancelled: boolean } {
  const event = new Event('beforeunload', { cancelable: true });
  target.dispatchEvent(event);
  return { cancelled: event.defaultPrevented };
}

describe('the unload guard', () => {
  it('asks only while there is unsaved work, and not at all once removed', () => {
    const page = new EventTarget();
    const cart = { items: [] as string[] };
    const remove = installUnloadGuard(page, () => receiptHasLines(cart));

    expect(leave(page).cancelled).toBe(false);
    cart.items.push('Роза красная');
    expect(leave(page).cancelled).toBe(true);
    cart.items.length = 0;
    expect(leave(page).cancelled).toBe(false);

    cart.items.push('Роза красная');
    remove();
    expect(leave(page).cancelled).toBe(false);
  });
});
