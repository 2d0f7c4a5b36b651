import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import { useStore } from 'zustand';
import type { ClientCore } from './clientCore';
import type { AuthState } from './auth/authStore';
import type { SettingsState } from './settings/settingsStore';
import type { SyncStatusState } from './sync/syncStatusStore';

const ClientCoreContext = createContext<ClientCore | null>(null);

export function ClientCoreProvider({ core, children }: { core: ClientCore; children: ReactNode }) {
  return <ClientCoreContext.Provider value={core}>{children}</ClientCoreContext.Provider>;
}

export function useClientCore(): ClientCore {
  const core = useContext(ClientCoreContext);
  if (!core) {
    throw new Error('ApiClientContext is not available');
  }
  return core;
}

export function useAuth<T>(select: (state: AuthState) => T): T {
  return useStore(useClientCore().auth, select);
}

export function useSettings<T>(select: (state: SettingsState) => T): T {
  return useStore(useClientCore().settings, select);
}

export function useSyncStatus<T>(select: (state: SyncStatusState) => T): T {
  return useStore(useClientCore().syncStatus, select);
}

// The approval waiting for an administrator's password, for the one dialog on the page.
export function useApprovalGate() {
  const { approval } = useClientCore();
  return useSyncExternalStore(
    (listener) => {
      approval.listeners.add(listener);
      return () => approval.listeners.delete(listener);
    },
    () => approval.gate,
  );
}
