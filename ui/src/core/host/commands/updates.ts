import type { Unlisten } from '../bridge';
import type { HostChannel } from '../channel';

export type AppUpdateState =
  | 'idle'
  | 'checking'
  | 'available'
  | 'downloading'
  | 'ready'
  | 'installing'
  | 'error';

export interface AppUpdateStatus {
  state: AppUpdateState;
  currentVersion: string;
  updateVersion?: string;
  downloadPercent?: number;
  checkedAt?: string;
  message?: string;
}

export interface UpdateCommands {
  getAppUpdateStatus(): Promise<AppUpdateStatus>;
  checkForAppUpdate(): Promise<AppUpdateStatus>;
  installAppUpdate(): Promise<AppUpdateStatus>;
  onAppUpdateStatus(listener: (status: AppUpdateStatus) => void): Unlisten;
}

export const APP_UPDATE_STATUS_EVENT = 'app-update:status';

export function updateCommands(host: HostChannel): UpdateCommands {
  return {
    getAppUpdateStatus: () => host.call('app_update_get_status'),
    checkForAppUpdate: () => host.call('app_update_check'),
    installAppUpdate: () => host.call('app_update_install'),
    onAppUpdateStatus: (listener) =>
      host.subscribe(APP_UPDATE_STATUS_EVENT, (payload) => listener(payload as AppUpdateStatus)),
  };
}
