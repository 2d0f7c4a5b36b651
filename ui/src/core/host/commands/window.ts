import type { Unlisten } from '../bridge';
import type { HostChannel } from '../channel';

export interface WindowActionResult {
  ok: boolean;
  reason?: 'forbidden';
}

export type WindowDisplayMode = 'fullscreen' | 'windowed';

export interface WindowDisplayState {
  ok: true;
  mode: WindowDisplayMode;
  fullscreen: boolean;
  maximized: boolean;
}

export interface ClosePermissionResult {
  ok: true;
  allowed: boolean;
}

export interface WindowCommands {
  minimizeWindow(): Promise<WindowActionResult>;
  maximizeWindow(): Promise<WindowDisplayState>;
  restoreWindow(): Promise<WindowDisplayState>;
  getWindowDisplayMode(): Promise<WindowDisplayState>;
  toggleWindowDisplayMode(): Promise<WindowDisplayState>;
  closeWindow(): Promise<WindowActionResult>;
  // The host keeps the main window hidden until this arrives.
  markWindowReady(): Promise<WindowActionResult>;
  // While false, closing the window is refused and onCloseDenied fires instead.
  setClosePermission(allowed: boolean): Promise<ClosePermissionResult>;
  onCloseDenied(listener: () => void): Unlisten;
}

export const WINDOW_CLOSE_DENIED_EVENT = 'window:close-denied';

export function windowCommands(host: HostChannel): WindowCommands {
  return {
    minimizeWindow: () => host.call('window_minimize'),
    maximizeWindow: () => host.call('window_maximize'),
    restoreWindow: () => host.call('window_restore'),
    getWindowDisplayMode: () => host.call('window_get_display_mode'),
    toggleWindowDisplayMode: () => host.call('window_toggle_display_mode'),
    closeWindow: () => host.call('window_close'),
    markWindowReady: () => host.call('window_mark_ready'),
    setClosePermission: (allowed) => host.call('window_set_close_permission', { allowed }),
    onCloseDenied: (listener) => host.subscribe(WINDOW_CLOSE_DENIED_EVENT, () => listener()),
  };
}
