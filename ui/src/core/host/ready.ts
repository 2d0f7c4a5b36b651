import type { HostAdapter } from './adapter';
import { isCustomerDisplayPage } from './runtime';

export interface WindowReadyOptions {
  adapter: Pick<HostAdapter, 'markWindowReady'> | null;
  // location.search of the page.
  search: string;
  requestFrame: (callback: () => void) => unknown;
}

// The host keeps the main window hidden until the UI has painted once, so the cashier never sees
// an empty frame. The customer display window is shown by the host itself and must not ask.
// Returns whether a ready call was scheduled.
export function scheduleWindowReady({ adapter, search, requestFrame }: WindowReadyOptions): boolean {
  if (!adapter || isCustomerDisplayPage(search)) {
    return false;
  }
  requestFrame(() => {
    const warn = (error: unknown) => console.warn('window_mark_ready failed', error);
    try {
      adapter.markWindowReady().catch(warn);
    } catch (error) {
      warn(error);
    }
  });
  return true;
}
