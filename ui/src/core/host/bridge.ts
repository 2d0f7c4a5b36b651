// The object the desktop host injects into every top frame it loads. Its presence is the only
// sign that the page runs inside the host.

export type Unlisten = () => void;

export interface HostBridge {
  // Resolves with the command's JSON value; rejects with an Error carrying the host's message.
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  // Same as invoke, with a large byte buffer sent beside the arguments instead of inside them.
  invokeBinary(name: string, args: Record<string, unknown>, bytes: Uint8Array): Promise<unknown>;
  // Resolves once the host has registered the subscription.
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

export interface HostBridgeCarrier {
  __VERBIX_HOST__?: HostBridge | undefined;
}

declare global {
  interface Window {
    __VERBIX_HOST__?: HostBridge | undefined;
  }
}

export function findHostBridge(scope: HostBridgeCarrier): HostBridge | undefined {
  const bridge = scope.__VERBIX_HOST__;
  return bridge !== undefined && bridge !== null ? bridge : undefined;
}
