import type { Unlisten } from '../bridge';
import type { HostChannel } from '../channel';

export interface DisplayMonitor {
  id: string;
  name: string;
  width: number;
  height: number;
  x: number;
  y: number;
  scaleFactor: number | null;
  primary: boolean;
}

export interface CustomerDisplayOpenInput {
  monitorId?: string;
  autoSelectSecondary?: boolean;
  testMode?: boolean;
}

export type CustomerDisplayOpenResult =
  | { ok: true; monitor: DisplayMonitor }
  | { ok: false; reason: 'monitor-not-found' | 'primary-monitor' };

export interface CustomerDisplayStatus {
  open: boolean;
  monitorAvailable: boolean;
}

export interface OkResult {
  ok: true;
}

export interface CustomerDisplayCommands {
  getCustomerDisplayMonitors(): Promise<DisplayMonitor[]>;
  getCustomerDisplayStatus(input: CustomerDisplayOpenInput): Promise<CustomerDisplayStatus>;
  openCustomerDisplay(input: CustomerDisplayOpenInput): Promise<CustomerDisplayOpenResult>;
  closeCustomerDisplay(): Promise<OkResult>;
  // The till publishes what the customer should see; the display window listens for it.
  publishCustomerDisplayState(snapshot: unknown): Promise<OkResult>;
  getCustomerDisplayState(): Promise<unknown>;
  onCustomerDisplayState(listener: (snapshot: unknown) => void): Unlisten;
}

export const CUSTOMER_DISPLAY_STATE_EVENT = 'customer-display:state';

export function customerDisplayCommands(host: HostChannel): CustomerDisplayCommands {
  return {
    getCustomerDisplayMonitors: () => host.call('customer_display_monitors'),
    getCustomerDisplayStatus: (input) => host.call('customer_display_status', { input }),
    openCustomerDisplay: (input) => host.call('customer_display_open', { input }),
    closeCustomerDisplay: () => host.call('customer_display_close'),
    publishCustomerDisplayState: (snapshot) => host.call('customer_display_publish', { snapshot }),
    getCustomerDisplayState: () => host.call('customer_display_get_state'),
    onCustomerDisplayState: (listener) => host.subscribe(CUSTOMER_DISPLAY_STATE_EVENT, listener),
  };
}
