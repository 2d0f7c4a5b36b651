import { useEffect } from 'react';
import { useSyncStatus } from '../../core';
import { useToast } from '../../ui';
import { useConnection } from './useConnection';
import { useFullSync } from './useFullSync';

// Online or offline with the queue's counts; pressing it runs a full sync with the back office.
export function ConnectionButton({ compact = false }: { compact?: boolean }) {
  const { online, label, title, tone, syncing, Icon } = useConnection();
  const fullSync = useFullSync();
  return (
    <button
      type="button"
      className={`shell-connection shell-connection--${tone}`}
      title={title}
      aria-label={title}
      data-testid="connection-status"
      data-online={online ? 'true' : 'false'}
      onClick={() => void fullSync()}
    >
      <Icon size={18} aria-hidden="true" className={syncing ? 'shell-spin' : undefined} />
      {!compact && <span>{label}</span>}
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
