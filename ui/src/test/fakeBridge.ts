import type { HostBridge, Unlisten } from '../core/host/bridge';

export interface RecordedCall {
  name: string;
  args: Record<string, unknown>;
  bytes?: Uint8Array;
}

export interface PendingListen {
  event: string;
  handler: (payload: unknown) => void;
  // Completes the host-side registration, as the host does some time after listen().
  confirm(): void;
  unlisten: ReturnType<typeof createUnlistenSpy>;
}

function createUnlistenSpy() {
  const spy = Object.assign(() => {
    spy.calls += 1;
  }, { calls: 0 });
  return spy;
}

// A stand-in for the bridge the host injects: records calls, answers them from `reply`, and
// holds subscriptions unconfirmed until the test confirms them.
export function createFakeBridge(reply: (name: string, args: Record<string, unknown>) => unknown = () => null) {
  const calls: RecordedCall[] = [];
  const listens: PendingListen[] = [];

  const bridge: HostBridge = {
    invoke(name, args) {
      calls.push({ name, args });
      return Promise.resolve(reply(name, args));
    },
    invokeBinary(name, args, bytes) {
      calls.push({ name, args, bytes });
      return Promise.resolve(reply(name, args));
    },
    listen(event, handler) {
      return new Promise<Unlisten>((resolve) => {
        const unlisten = createUnlistenSpy();
        listens.push({ event, handler, unlisten, confirm: () => resolve(unlisten) });
      });
    },
  };

  return { bridge, calls, listens };
}

// Lets pending promise callbacks run.
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
