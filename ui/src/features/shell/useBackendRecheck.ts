import { useEffect } from 'react';
import { useClientCore } from '../../core';
import { checkHealth } from '../../core/api/health';
import { createBackendRecheck } from '../../core/shell/backendRecheck';

// The top bar's side of reachability: while realtime is down, look for the backend now and then.
export function useBackendRecheck() {
  const core = useClientCore();
  useEffect(() => {
    const connectionOnline = () => {
      const connection = core.syncStatus.getState().connection;
      return connection === 'online' || connection === 'syncing';
    };
    const recheck = createBackendRecheck({
      connectionOnline,
      pageVisible: () => document.visibilityState !== 'hidden',
      browserOnline: () => navigator.onLine !== false,
      currentBase: () => core.settings.getState().apiBaseUrl,
      candidates: () => [core.settings.getState().apiBaseUrl, core.productionBase],
      healthCheck: () => core.health.check(true),
      probe: (base, timeoutMs) => checkHealth(base, { host: core.host }, { timeoutMs, attempts: 1 }),
      adopt: (base) => {
        core.settings.getState().setSettings({ apiBaseUrl: base });
        core.health.configure(core.settings.getState().apiBaseUrl);
      },
      markOffline: () => core.settings.setState({ apiStatus: 'offline' }),
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
    });
    recheck.connectionChanged();
    const unsubscribe = core.syncStatus.subscribe((state, previous) => {
      if (state.connection !== previous.connection) recheck.connectionChanged();
    });
    return () => {
      unsubscribe();
      recheck.stop();
    };
  }, [core]);
}
