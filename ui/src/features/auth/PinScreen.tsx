import { Flower2, LogOut, MonitorUp, MoreVertical, RefreshCw } from 'lucide-react';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useClientCore } from '../../core';
import { useSignInFlow, useSignInState } from '../../core/auth';
import { fullSyncOutcome } from '../../core/shell/connectionStatus';
import { ConfirmDialog, Menu, NumericKeypad, Spinner, useToast } from '../../ui';
import { PinDots } from './PinDots';
import { usePinKeyboard } from './usePinKeyboard';
import './pin.css';

export const PIN_LENGTH = 4;
const BRANDING_DELAY_MS = 1200;

// The locked till: the register's own look, and a pad for the employee's 4-digit PIN.
export function PinScreen() {
  const core = useClientCore();
  const flow = useSignInFlow();
  const toast = useToast();
  const login = useSignInState((state) => state.login);
  const session = useSignInState((state) => state.session);
  const busy = useSignInState((state) => state.busy);
  const resetAt = useSignInState((state) => state.pinResetAt);
  // The digits belong to one attempt: a failed or finished attempt (a new resetAt) empties them.
  const [entry, setEntry] = useState({ pin: '', attempt: resetAt });
  const pin = entry.attempt === resetAt ? entry.pin : '';
  const setPin = (next: string) => setEntry({ pin: next, attempt: resetAt });
  const [confirmExit, setConfirmExit] = useState(false);
  const queryClient = useQueryClient();
  const syncing = useRef(false);

  // Branding may change in the back office while the till waits: look again now and then.
  useEffect(() => {
    const refresh = () => void flow.refreshBranding();
    const timer = setTimeout(refresh, BRANDING_DELAY_MS);
    const onVisible = () => document.visibilityState === 'visible' && refresh();
    window.addEventListener('online', refresh);
    window.addEventListener('focus', refresh);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('online', refresh);
      window.removeEventListener('focus', refresh);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [flow]);

  const type = (next: string) => {
    if (busy) return;
    const digits = next.slice(0, PIN_LENGTH);
    setPin(digits);
    if (digits.length === PIN_LENGTH) {
      void flow.submitPin(digits);
    }
  };
  usePinKeyboard(pin, type, !busy && !confirmExit);

  const organization = session?.organization;
  const brand = organization?.brandName || organization?.organizationName || login?.store.name || 'Verbix';
  const logo = login?.register.logoUrl || organization?.screenBranding.logoUrl || '';
  const background = login?.register.photoUrl || organization?.screenBranding.backgroundUrl || '';
  const register = login ? [login.register.name, login.register.code].filter(Boolean).join(' · ') : '—';

  const openAnyDesk = async () => {
    if (!core.host) {
      toast.error('AnyDesk доступен только в десктопной версии Verbix POS.');
      return;
    }
    try {
      const result = await core.host.openAnyDesk();
      if (!result.ok) throw new Error(result.error ?? '');
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : 'Установите AnyDesk на это устройство.', { title: 'AnyDesk не запущен' });
    }
  };

  // The full sync, as the top bar runs it: the queue goes, the copy is reloaded, the working
  // login and the register's look are read again and every screen's data refetched.
  const synchronise = async () => {
    if (syncing.current) return;
    syncing.current = true;
    try {
      const result = await core.sync.runFullSync(core.clientId);
      await core.authApi.resumePosSession();
      await flow.refreshBranding();
      await queryClient.invalidateQueries();
      const outcome = fullSyncOutcome(result);
      toast[outcome.tone](outcome.description, { title: outcome.title });
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : 'Проверьте подключение к API.', { title: 'Синхронизация не выполнена' });
    } finally {
      syncing.current = false;
    }
  };

  return (
    <main className={'pin-screen' + (background ? ' pin-screen--photo' : '')}>
      {background && <img className="pin-screen__photo" src={background} alt="" />}
      <section className="pin-card" aria-labelledby="pin-title">
        <div className="pin-card__menu">
          <Menu
            label="Дополнительные действия"
            icon={MoreVertical}
            items={[
              { label: 'Синхронизация', icon: RefreshCw, onSelect: () => void synchronise() },
              { label: 'Выйти', icon: LogOut, tone: 'danger', onSelect: () => setConfirmExit(true) },
              { label: 'Открыть AnyDesk', icon: MonitorUp, onSelect: () => void openAnyDesk() },
            ]}
          />
        </div>
        <header className="pin-card__brand">
          <span className="pin-card__logo">
            {logo ? <img src={logo} alt="" /> : <Flower2 aria-hidden="true" size={28} />}
          </span>
          <span className="pin-card__brand-name">{brand}</span>
        </header>
        <h1 id="pin-title" className="pin-card__title">
          Введите PIN-код
        </h1>
        <div className="pin-card__dots">
          {busy ? <Spinner size={28} /> : <PinDots count={pin.length} length={PIN_LENGTH} />}
        </div>
        <NumericKeypad
          label="PIN-код"
          layout="pin"
          value={pin}
          maxLength={PIN_LENGTH}
          onChange={type}
          disabled={busy}
          backspaceLabel="Удалить цифру"
          clearLabel="Очистить PIN"
        />
        <dl className="pin-card__place">
          <div>
            <dt>Касса:</dt>
            <dd data-testid="pin-register">{register}</dd>
          </div>
          <div>
            <dt>Филиал:</dt>
            <dd data-testid="pin-branch">{login?.store.name || '—'}</dd>
          </div>
        </dl>
      </section>
      <ConfirmDialog
        open={confirmExit}
        title="Выйти из кассы?"
        confirmLabel="Выйти"
        onConfirm={() => flow.reset()}
        onClose={() => setConfirmExit(false)}
      >
        <p>Касса освободится, и для работы понадобится снова ввести ID организации, логин и пароль.</p>
      </ConfirmDialog>
    </main>
  );
}
