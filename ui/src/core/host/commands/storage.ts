import type { HostChannel } from '../channel';

export interface StoragePath {
  path: string;
}

// Documents kept in the host's data folder: the offline store and the till session.
export interface StorageCommands {
  readOfflineData(): Promise<unknown>;
  writeOfflineData(value: unknown): Promise<StoragePath>;
  readPosSession(): Promise<unknown>;
  // null forgets the session.
  writePosSession(value: unknown): Promise<StoragePath>;
  clearPosSession(): Promise<StoragePath>;
}

export function storageCommands(host: HostChannel): StorageCommands {
  return {
    readOfflineData: () => host.call('offline_data_read'),
    // Offline data runs to megabytes: it goes as JSON text over the binary path,
    // which the host writes as it stands instead of parsing and re-serialising it.
    writeOfflineData: (value) =>
      host.callBinary(
        'offline_data_write',
        {},
        new TextEncoder().encode(JSON.stringify(value === undefined ? null : value)),
      ),
    readPosSession: () => host.call('pos_session_read'),
    writePosSession: (value) => host.call('pos_session_write', { value }),
    clearPosSession: () => host.call('pos_session_clear'),
  };
}
