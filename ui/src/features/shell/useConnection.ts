import { CloudOff, RefreshCw, Wifi, type LucideIcon } from 'lucide-react';
import { useSettings, useSyncStatus } from '../../core';
import { connectionStatus } from '../../core/shell/connectionStatus';

export interface Connection {
  online: boolean;
  label: string;
  title: string;
  syncing: boolean;
  // Operations that wait in the queue, else those that failed: what the cashier should notice.
  waiting: number;
  tone: 'online' | 'pending' | 'offline';
  Icon: LucideIcon;
}

// The till's connection as every connection control shows it.
export function useConnection(): Connection {
  const apiStatus = useSettings((state) => state.apiStatus);
  const connection = useSyncStatus((state) => state.connection);
  const isSyncing = useSyncStatus((state) => state.isSyncing);
  const pendingCount = useSyncStatus((state) => state.pendingCount);
  const failedCount = useSyncStatus((state) => state.failedCount);
  const browserOnline = typeof navigator === 'undefined' || navigator.onLine !== false;
  const status = connectionStatus({ browserOnline, apiStatus, connection, isSyncing, pendingCount, failedCount });
  const syncing = isSyncing || connection === 'syncing';
  return {
    ...status,
    syncing,
    waiting: pendingCount > 0 ? pendingCount : failedCount,
    tone: !status.online ? 'offline' : pendingCount + failedCount > 0 ? 'pending' : 'online',
    Icon: syncing ? RefreshCw : status.online ? Wifi : CloudOff,
  };
}
