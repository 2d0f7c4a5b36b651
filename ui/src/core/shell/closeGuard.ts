import type { HostAdapter } from '../host';

export const CLOSE_NOT_ALLOWED = 'Закрывать программу может только сотрудник с правом «Закрывать программу».';
export const CLOSE_CANCELLED_TITLE = 'Закрытие отменено';

export interface CloseGuardDeps {
  host: Pick<HostAdapter, 'setClosePermission' | 'onCloseDenied' | 'closeWindow'>;
  canCloseApp(): boolean;
  // The administrator approval for "pos.app.close"; rejects when cancelled.
  approve(): Promise<unknown>;
  notify(notice: { tone: 'warning' | 'error'; title?: string; description: string; durationMs?: number }): void;
}

// While the till is at work the window manager's close is refused; the host tells the page, which
// lets an employee with the right close it after an administrator's approval.
export function installCloseGuard(deps: CloseGuardDeps): () => void {
  let attempt: Promise<void> | null = null;
  const forbid = () => deps.host.setClosePermission(false).catch(() => undefined);
  void forbid();

  const tryClose = async () => {
    if (!deps.canCloseApp()) {
      deps.notify({ tone: 'warning', description: CLOSE_NOT_ALLOWED, durationMs: 4000 });
      return;
    }
    try {
      await deps.approve();
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : 'Повторите действие.';
      deps.notify({ tone: 'warning', title: CLOSE_CANCELLED_TITLE, description: message });
      return;
    }
    await deps.host.setClosePermission(true).catch(() => undefined);
    const closed = await deps.host.closeWindow().catch(() => ({ ok: false }));
    if (!closed.ok) await forbid();
  };

  const unlisten = deps.host.onCloseDenied(() => {
    attempt ??= tryClose().finally(() => {
      attempt = null;
    });
  });
  return () => {
    unlisten();
    void deps.host.setClosePermission(true).catch(() => undefined);
  };
}
