import type { SyncConnection } from '../sync/syncStatusStore';

export interface ConnectionFacts {
  browserOnline: boolean;
  apiStatus: string;
  connection: SyncConnection;
  isSyncing: boolean;
  pendingCount: number;
  failedCount: number;
}

// The top bar's connection button: online, its label and its title.
export function connectionStatus(facts: ConnectionFacts): { online: boolean; label: string; title: string } {
  const online = facts.browserOnline && (facts.apiStatus === 'online' || facts.connection === 'online' || facts.connection === 'syncing');
  let label = facts.isSyncing || facts.connection === 'syncing' ? 'Синхронизация' : online ? 'Онлайн' : 'Оффлайн';
  if (facts.pendingCount > 0) label += ` · очередь ${facts.pendingCount}`;
  else if (facts.failedCount > 0) label += ` · ошибки ${facts.failedCount}`;
  return { online, label, title: `${label}. Полная синхронизация с Back Office` };
}

export type FullSyncOutcome = { tone: 'success' | 'warning' | 'error'; title: string; description: string };

export function fullSyncOutcome(result: { pending: number; failed: number } | { error: unknown }): FullSyncOutcome {
  if ('error' in result) {
    const message = result.error instanceof Error && result.error.message ? result.error.message : 'Синхронизация не выполнена';
    return { tone: 'error', title: 'Не удалось выполнить полную синхронизацию', description: message };
  }
  if (result.failed > 0) {
    return { tone: 'warning', title: 'Данные Back Office обновлены', description: `Не отправлено операций: ${result.failed}. Они сохранены в кассе.` };
  }
  if (result.pending > 0) {
    return {
      tone: 'warning',
      title: 'Данные Back Office обновлены',
      description: `Ожидают отправки: ${result.pending}. Повторите синхронизацию после восстановления связи.`,
    };
  }
  return { tone: 'success', title: 'Полная синхронизация завершена', description: 'Данные всех разделов обновлены из Back Office.' };
}
