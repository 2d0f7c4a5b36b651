import type { HostAdapter } from './adapter';
import type { WindowDisplayMode } from './commands/window';

type DisplayModeHost = Pick<
  HostAdapter,
  'getWindowDisplayMode' | 'toggleWindowDisplayMode' | 'restoreWindow' | 'maximizeWindow'
>;

// The till starts full screen; the top bar shows this until the host says otherwise.
export const INITIAL_DISPLAY_MODE: WindowDisplayMode = 'fullscreen';

// The host's view of the window, or undefined when it could not tell.
export async function readDisplayMode(host: DisplayModeHost): Promise<WindowDisplayMode | undefined> {
  const state = await host.getWindowDisplayMode();
  return state.ok ? state.mode : undefined;
}

// Switches between kiosk and windowed mode. An older host or a failed toggle still gets the
// window into the other mode through the explicit command for the mode it is believed to be in.
export async function toggleDisplayMode(
  host: DisplayModeHost,
  believed: WindowDisplayMode,
): Promise<WindowDisplayMode> {
  try {
    return (await host.toggleWindowDisplayMode()).mode;
  } catch (error) {
    console.warn('window_toggle_display_mode failed, switching explicitly', error);
  }
  if (believed === 'fullscreen') {
    return (await host.restoreWindow())?.mode ?? 'windowed';
  }
  return (await host.maximizeWindow())?.mode ?? 'fullscreen';
}
