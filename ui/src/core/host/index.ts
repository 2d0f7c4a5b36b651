import { createHostAdapter, type HostAdapter } from './adapter';
import { findHostBridge, type HostBridgeCarrier } from './bridge';
import { createHostChannel } from './channel';
import { detectRuntimeKind, type RuntimeKind } from './runtime';

export type { HostAdapter } from './adapter';
export type { RuntimeKind } from './runtime';
export { PrintFailedError } from './printFailure';
export { HostUnavailableError } from './channel';
export * from './types';

const scope: HostBridgeCarrier = typeof window === 'undefined' ? {} : window;

// Decided once at start: the host injects its bridge before any page script runs.
export const runtimeKind: RuntimeKind = detectRuntimeKind(scope);

export const hostAdapter: HostAdapter | null =
  runtimeKind === 'desktop'
    ? createHostAdapter(createHostChannel(() => findHostBridge(scope)))
    : null;
