import { findHostBridge, type HostBridgeCarrier } from './bridge';

export type RuntimeKind = 'desktop' | 'browser';

export function detectRuntimeKind(scope: HostBridgeCarrier): RuntimeKind {
  return findHostBridge(scope) ? 'desktop' : 'browser';
}

// Pages opened with this query parameter are the customer-facing display, not the till.
export const CUSTOMER_DISPLAY_PARAM = 'customer-display';

export function isCustomerDisplayPage(search: string): boolean {
  return new URLSearchParams(search).has(CUSTOMER_DISPLAY_PARAM);
}
