import { createHostAdapter, type HostAdapter } from './adapter';
import { findHostBridge, type HostBridgeCarrier } from './bridge';
import { createHostChannel } from './channel';
import { detectRuntimeKind } from './runtime';

export type { HostAdapter } from './adapter';
export { detectRuntimeKind, type RuntimeKind } from './runtime';
export { scheduleWindowReady } from './ready';
export { HostAdapterProvider, useHostAdapter, useRuntimeKind } from './HostAdapterContext';
export { HostUnavailableError } from './channel';
export { PrintFailedError } from './commands/printFailure';
export type * from './commands/apiBridge';
export type * from './commands/customerDisplay';
export type * from './commands/identity';
export type * from './commands/photoUpload';
export type * from './commands/printing';
export type * from './commands/storage';
export type * from './commands/support';
export type * from './commands/updates';
export type * from './commands/window';

// The host injects its bridge before any page script runs, so one look at start decides the
// runtime: an adapter inside the host, null in a plain browser.
export function connectToHost(scope: HostBridgeCarrier): HostAdapter | null {
  return detectRuntimeKind(scope) === 'desktop'
    ? createHostAdapter(createHostChannel(() => findHostBridge(scope)))
    : null;
}
