import { CloudOff, RefreshCw, Wifi } from 'lucide-react';
import { useEffect } from 'react';
import { useSettings, useSyncStatus } from '../../core';
import { connectionStatus } from '../../core/shell/connectionStatus';
import { useToast } from '../../ui';
import { useFullSync } from './useFullSync';

// Online or offline with the queue's counts; pressing it runs a full sync with the back office.
export function ConnectionButton({ compact = false }: { compact?: boolean }) {
  const apiStatus = useSettings((state) => state.apiStatus);
  const connection = useSyncStatus((state) => state.connection);
  const isSyncing = useSyncStatus((state) => state.isSyncing);
  const pendingCount = useSyncStatus((state) => state.pendingCount);
  const failedCount = useSyncStatus((state) => state.failedCount);
  const browserOnline = typeof navigator === 'undefined' || navigator.onLine !== false;
  const status = connectionStatus({ browserOnline, apiStatus, connection, isSyncing, pendingCount, failedCount });
  const fullSync = useFullSync();
  const Icon = isSyncing || connection === 'syncing' ? RefreshCw : status.online ? Wifi : CloudOff;
  const tone = !status.online ? 'offline' : pendingCount + failedCount > 0 ? 'pending' : 'online';
  return (
    <button
      type="button"
      className={`shell-connection shell-connection--${tone}`}
      title={status.title}
      aria-label={status.title}
      data-testid="connection-status"
      data-online={status.online ? 'true' : 'false'}
      onClick={() => void fullSync()}
    >
      <Icon size={18} aria-hidden="true" className={isSyncing ? 'shell-spin' : undefined} />
      {!compact && <span>{status.label}</span>}
    </button>
  );
}

// A failed write of the offline copy stays in sight until a write succeeds again.
export function StorageAlert() {
  const storageError = useSyncStatus((state) => state.storageError);
  if (!storageError) return null;
  return (
    <div className="shell-storage-alert" role="alert">
      {storageError}
    </div>
  );
}

// Each new storage failure is also announced once as an error toast.
export function useStorageErrorToast() {
  const storageError = useSyncStatus((state) => state.storageError);
  const toast = useToast();
  useEffect(() => {
    if (storageError) toast.error(storageError, { title: 'Офлайн-данные не сохранены' });
  }, [storageError, toast]);
}
