import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Branch } from '../registers/records';
import type { SafeStorage } from '../storage/keyValue';
import type { PosUser, SessionRegister, WorkingLogin } from './sessionRecord';
import { defaultSystemBehavior, normalizeSystemBehavior, type SystemBehavior } from './systemBehavior';

export const AUTH_STORAGE_KEY = 'gardenbook-auth';

export interface LastSelection {
  lastStoreId: string;
  lastRegisterId: string;
  lastUserId: string;
}

export interface AuthState extends LastSelection {
  user: PosUser | null;
  store: Branch | null;
  register: SessionRegister | null;
  systemBehavior: SystemBehavior;
  // Never restored from storage: a restarted till always opens at the PIN screen.
  isAuthenticated: boolean;
  setSession(login: WorkingLogin): void;
  setLastSelection(ids: Partial<LastSelection>): void;
  logout(): void;
}

export type AuthStore = StoreApi<AuthState>;

function readSelection(local: SafeStorage): LastSelection {
  const raw = local.readJson(AUTH_STORAGE_KEY);
  const record = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const state = typeof record.state === 'object' && record.state !== null ? (record.state as Record<string, unknown>) : record;
  const id = (value: unknown) => (typeof value === 'string' ? value : '');
  return { lastStoreId: id(state.lastStoreId), lastRegisterId: id(state.lastRegisterId), lastUserId: id(state.lastUserId) };
}

export function createAuthStore(local: SafeStorage): AuthStore {
  const store = createStore<AuthState>()((set, get) => {
    const persist = () => {
      const { lastStoreId, lastRegisterId, lastUserId } = get();
      local.writeJson(AUTH_STORAGE_KEY, { state: { lastStoreId, lastRegisterId, lastUserId }, version: 0 });
    };
    return {
      user: null,
      store: null,
      register: null,
      systemBehavior: defaultSystemBehavior(),
      isAuthenticated: false,
      ...readSelection(local),
      setSession(login) {
        set({
          user: login.user,
          store: login.store,
          register: login.register,
          systemBehavior: normalizeSystemBehavior(login.systemBehavior),
          isAuthenticated: true,
          lastStoreId: login.store.id,
          lastRegisterId: login.register.id,
          lastUserId: login.user?.id ?? '',
        });
        persist();
      },
      setLastSelection(ids) {
        set(ids);
        persist();
      },
      logout() {
        set({ user: null, store: null, register: null, systemBehavior: defaultSystemBehavior(), isAuthenticated: false });
      },
    };
  });
  return store;
}
