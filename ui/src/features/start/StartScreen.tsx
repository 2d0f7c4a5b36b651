import { Flower2, MonitorSmartphone, Server } from 'lucide-react';
import { useBackendHealth } from '../../core/connectivity/useBackendHealth';
import { useRuntimeKind, type RuntimeKind } from '../../core/host';
import './StartScreen.css';

const RUNTIME_LABELS: Record<RuntimeKind, string> = {
  desktop: 'Касса (настольное приложение)',
  browser: 'Браузер',
};

const HEALTH_LABELS = {
  checking: 'Проверяем…',
  online: 'Онлайн',
  offline: 'Оффлайн',
} as const;

// The screen the till opens on until sign-in exists: which runtime it is in and, in a browser,
// whether the backend answers.
export function StartScreen() {
  const runtimeKind = useRuntimeKind();
  const health = useBackendHealth(runtimeKind === 'browser');
  const healthView = health.data ?? 'checking';

  return (
    <main className="start">
      <section className="start__card">
        <div className="start__brand">
          <span className="start__logo" aria-hidden="true">
            <Flower2 size={28} />
          </span>
          <div>
            <h1 className="start__title">VERBIX POS</h1>
            <p className="start__subtitle">Касса цветочного магазина</p>
          </div>
        </div>
        <dl className="start__facts">
          <div className="start__fact">
            <dt>
              <MonitorSmartphone aria-hidden="true" size={18} />
              Среда запуска
            </dt>
            <dd data-testid="runtime-kind" data-runtime-kind={runtimeKind}>
              {RUNTIME_LABELS[runtimeKind]} ({runtimeKind})
            </dd>
          </div>
          {runtimeKind === 'browser' && (
            <div className="start__fact">
              <dt>
                <Server aria-hidden="true" size={18} />
                Сервер
              </dt>
              <dd data-testid="backend-health" data-health={healthView}>
                <span className={'start__dot start__dot--' + healthView} aria-hidden="true" />
                {HEALTH_LABELS[healthView]}
              </dd>
            </div>
          )}
        </dl>
      </section>
    </main>
  );
}
