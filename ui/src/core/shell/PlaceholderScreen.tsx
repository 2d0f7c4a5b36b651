import { useEffect, useState } from 'react';
import { checkBackendHealth, type BackendReachability } from '../health/backendHealth';
import type { RuntimeKind } from '../host';
import './placeholder.css';

const RUNTIME_LABELS: Record<RuntimeKind, string> = {
  desktop: 'Касса (настольное приложение)',
  browser: 'Браузер',
};

type HealthView = BackendReachability | 'checking';

const HEALTH_LABELS: Record<HealthView, string> = {
  checking: 'Проверяем…',
  online: 'Онлайн',
  offline: 'Оффлайн',
};

// Same origin as the page in browser mode: the backend serves both the UI and the API.
const HEALTH_URL = '/api/health';

export function PlaceholderScreen({ runtimeKind }: { runtimeKind: RuntimeKind }) {
  const [health, setHealth] = useState<HealthView>('checking');

  useEffect(() => {
    if (runtimeKind !== 'browser') {
      return;
    }
    let cancelled = false;
    void checkBackendHealth((input, init) => fetch(input, init), HEALTH_URL).then((result) => {
      if (!cancelled) {
        setHealth(result);
      }
    });
    return () => {
      cancelled = true;
    };
  }, [runtimeKind]);

  return (
    <main className="placeholder">
      <section className="placeholder__card">
        <h1 className="placeholder__title">VERBIX POS</h1>
        <p className="placeholder__subtitle">Касса цветочного магазина</p>
        <dl className="placeholder__facts">
          <dt>Среда запуска</dt>
          <dd data-testid="runtime-kind" data-runtime-kind={runtimeKind}>
            {RUNTIME_LABELS[runtimeKind]} ({runtimeKind})
          </dd>
          {runtimeKind === 'browser' && (
            <>
              <dt>Сервер</dt>
              <dd data-testid="backend-health" data-health={health}>
                <span className={'placeholder__dot placeholder__dot--' + health} aria-hidden="true" />
                {HEALTH_LABELS[health]}
              </dd>
            </>
          )}
        </dl>
      </section>
    </main>
  );
}
