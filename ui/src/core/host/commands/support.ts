import type { HostChannel } from '../channel';

export interface NativeActionResult {
  ok: boolean;
  error?: string;
}

// Programs outside the till that staff or support start from it.
export interface SupportCommands {
  openTouchKeyboard(): Promise<boolean>;
  openAnyDesk(): Promise<NativeActionResult>;
}

export function supportCommands(host: HostChannel): SupportCommands {
  return {
    openTouchKeyboard: () => host.call('touch_keyboard_open'),
    openAnyDesk: () => host.call('anydesk_open'),
  };
}
