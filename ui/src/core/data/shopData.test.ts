import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../api/errors';
import { runLimited } from './shopData';

describe('whole-copy refresh', () => {
  it('runs at most four parts at once and keeps going past a refused part', async () => {
    let running = 0;
    let peak = 0;
    const done: number[] = [];
    const part = (index: number, failure?: Error) => async () => {
      running += 1;
      peak = Math.max(peak, running);
      await new Promise((resolve) => setTimeout(resolve, 5));
      running -= 1;
      if (failure) throw failure;
      done.push(index);
    };
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const tasks = Array.from({ length: 9 }, (_, index) => part(index, index === 2 ? new ApiHttpError(404, 'Not found') : undefined));
    await expect(runLimited(tasks)).resolves.toBeUndefined();
    expect(peak).toBe(4);
    expect(done).toHaveLength(8);
  });

  it('raises a network-type failure after every part has had its turn', async () => {
    const later = vi.fn(async () => undefined);
    await expect(runLimited([async () => Promise.reject(new ApiConnectionError()), later], 1)).rejects.toBeInstanceOf(ApiConnectionError);
    expect(later).toHaveBeenCalled();
  });
});
