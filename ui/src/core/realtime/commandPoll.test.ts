import { describe, expect, it, vi } from 'vitest';
import { createCommandPoll } from './commandPoll';

describe('command poll', () => {
  it('handles each command in order and completes it, reporting a handler failure back', async () => {
    const done: unknown[] = [];
    const order: string[] = [];
    const api = {
      pollPosCommands: vi.fn(async () => [
        { id: 1, command: 'close_shift' },
        { id: 2, command: 'reboot' },
        { id: 3, command: 'logout' },
      ]),
      completePosCommand: vi.fn(async (id: string | number, error?: string) => {
        done.push(error === undefined ? id : [id, error]);
        return { ok: true };
      }),
    };
    const poll = createCommandPoll({
      api,
      events: null,
      handlers: {
        closeShift: () => void order.push('close_shift'),
        logout: () => {
          order.push('logout');
          throw new Error('Не удалось очистить данные');
        },
      },
    });
    await poll.poll();
    expect(order).toEqual(['close_shift', 'logout']);
    expect(done).toEqual([1, 2, [3, 'Не удалось очистить данные']]);
  });

  it('polls once at a time, and at once when a command is announced', async () => {
    const events = new EventTarget();
    let release: () => void = () => undefined;
    const api = {
      pollPosCommands: vi.fn(() => new Promise<[]>((resolve) => (release = () => resolve([])))),
      completePosCommand: vi.fn(),
    };
    const poll = createCommandPoll({ api, events, handlers: { closeShift: vi.fn(), logout: vi.fn() } });
    poll.start();
    events.dispatchEvent(new Event('gardenbook:pos-command-available'));
    events.dispatchEvent(new Event('gardenbook:pos-command-available'));
    expect(api.pollPosCommands).toHaveBeenCalledTimes(1);
    release();
    poll.stop();
  });
});
