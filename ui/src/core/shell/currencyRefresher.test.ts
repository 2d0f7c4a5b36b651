import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startCurrencyRefresher } from './currencyRefresher';

describe('currency refresher', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it.each([
    ['standard', 30_000],
    ['low', 60_000],
  ] as const)('re-reads every %s interval while visible, never when hidden, and stops', (profile, every) => {
    let visible = true;
    const refresh = vi.fn();
    const stop = startCurrencyRefresher({ profile, pageVisible: () => visible, refresh });
    vi.advanceTimersByTime(every - 1);
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(refresh).toHaveBeenCalledTimes(1);
    visible = false;
    vi.advanceTimersByTime(every);
    expect(refresh).toHaveBeenCalledTimes(1);
    visible = true;
    vi.advanceTimersByTime(every);
    expect(refresh).toHaveBeenCalledTimes(2);
    stop();
    vi.advanceTimersByTime(every * 3);
    expect(refresh).toHaveBeenCalledTimes(2);
  });
});
