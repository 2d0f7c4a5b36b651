import type { HostBridge, Unlisten } from './bridge';

export type HostArgs = Record<string, unknown>;

// The one path from the UI to host commands and events. The bridge is looked up on every call so
// that a call made without it fails on its own instead of at start-up.
export interface HostChannel {
  call<T>(command: string, args?: HostArgs): Promise<T>;
  callBinary<T>(command: string, args: HostArgs, bytes: Uint8Array): Promise<T>;
  subscribe(event: string, handler: (payload: unknown) => void): Unlisten;
}

export class HostUnavailableError extends Error {
  readonly command: string;

  constructor(command: string) {
    super('Среда настольного приложения недоступна: команда ' + command);
    this.name = 'HostUnavailableError';
    this.command = command;
  }
}

export function createHostChannel(getBridge: () => HostBridge | undefined): HostChannel {
  function bridgeFor(command: string): HostBridge {
    const bridge = getBridge();
    if (!bridge) {
      throw new HostUnavailableError(command);
    }
    return bridge;
  }

  return {
    async call<T>(command: string, args: HostArgs = {}): Promise<T> {
      return (await bridgeFor(command).invoke(command, args)) as T;
    },

    async callBinary<T>(command: string, args: HostArgs, bytes: Uint8Array): Promise<T> {
      return (await bridgeFor(command).invokeBinary(command, args, bytes)) as T;
    },

    subscribe(event: string, handler: (payload: unknown) => void): Unlisten {
      const bridge = getBridge();
      if (!bridge) {
        console.warn('Host events are unavailable; not listening to', event);
        return () => {};
      }

      // `active` is cleared by unsubscribe. Until the host confirms, there is no host-side unlisten
      // to call, so a late confirmation is undone at once and nothing reaches the handler after
      // unsubscribe, even an event the host sends in between.
      let active = true;
      let hostUnlisten: Unlisten | undefined;

      const release = (unlisten: Unlisten) => {
        try {
          unlisten();
        } catch (error) {
          console.warn('Failed to stop listening to host event', event, error);
        }
      };

      bridge
        .listen(event, (payload) => {
          if (active) {
            handler(payload);
          }
        })
        .then(
          (unlisten) => {
            if (active) {
              hostUnlisten = unlisten;
            } else {
              release(unlisten);
            }
          },
          (error: unknown) => {
            console.warn('Failed to listen to host event', event, error);
          },
        );

      return () => {
        if (!active) {
          return;
        }
        active = false;
        if (hostUnlisten) {
          const unlisten = hostUnlisten;
          hostUnlisten = undefined;
          release(unlisten);
        }
      };
    },
  };
}
