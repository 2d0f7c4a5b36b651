import type { PosCommand, SyncApi } from './syncApi';
import { realTimers } from '../timers';

export const POS_COMMAND_EVENT = 'gardenbook:pos-command-available';
const FIRST_POLL_MS = 5_000;
const POLL_MS = 20_000;

export interface CommandHandlers {
  closeShift(): void | Promise<void>;
  logout(): void | Promise<void>;
}

export interface CommandPollDeps {
  api: Pick<SyncApi, 'pollPosCommands' | 'completePosCommand'>;
  handlers: CommandHandlers;
  events: Pick<EventTarget, 'addEventListener' | 'removeEventListener'> | null;
  timers?: { setTimeout: typeof setTimeout; clearTimeout: typeof clearTimeout; setInterval: typeof setInterval; clearInterval: typeof clearInterval };
}

// The register's small command queue from the back office: polled now and then, and at once when
// the realtime channel says a command waits.
export function createCommandPoll(deps: CommandPollDeps) {
  const timers = deps.timers ?? realTimers;
  let running: Promise<void> | null = null;
  let first: ReturnType<typeof setTimeout> | null = null;
  let interval: ReturnType<typeof setInterval> | null = null;

  const handle = async (command: PosCommand) => {
    try {
      if (command.command === 'close_shift') await deps.handlers.closeShift();
      else if (command.command === 'logout') await deps.handlers.logout();
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : 'Command failed';
      await deps.api.completePosCommand(command.id, message).catch(() => undefined);
      return;
    }
    await deps.api.completePosCommand(command.id).catch(() => undefined);
  };

  const poll = (): Promise<void> => {
    running ??= (async () => {
      try {
        for (const command of await deps.api.pollPosCommands()) await handle(command);
      } catch {
        // the next poll tries again
      } finally {
        running = null;
      }
    })();
    return running;
  };
  const onAvailable = () => void poll();

  return {
    poll,
    start() {
      first = timers.setTimeout(() => void poll(), FIRST_POLL_MS);
      interval = timers.setInterval(() => void poll(), POLL_MS);
      deps.events?.addEventListener(POS_COMMAND_EVENT, onAvailable);
    },
    stop() {
      if (first !== null) timers.clearTimeout(first);
      if (interval !== null) timers.clearInterval(interval);
      deps.events?.removeEventListener(POS_COMMAND_EVENT, onAvailable);
    },
  };
}
