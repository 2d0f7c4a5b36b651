import { createStore, type StoreApi } from 'zustand/vanilla';
import { normalizeApiBase, type ApiBaseRules } from './apiBase';
import {
  loadSettings,
  persistedPart,
  SETTINGS_STORAGE_KEY,
  SETTINGS_VERSION,
  type ApiStatus,
  type DeviceSettings,
} from './deviceSettings';

export interface SettingsState extends DeviceSettings {
  hasHydrated: boolean;
  setSettings(patch: Partial<DeviceSettings>): void;
  setApiStatus(status: ApiStatus): void;
  // The application root's rule: the till always talks to the production backend.
  forceProductionBackend(): void;
}

export type SettingsStore = StoreApi<SettingsState>;

export interface SettingsStoreOptions extends ApiBaseRules {
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  setTimer?: (callback: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

// A brief network hiccup must not flash "offline": three failures in a row, or one that lasts.
export const OFFLINE_AFTER_FAILURES = 3;
export const OFFLINE_AFTER_MS = 25_000;

function readStored(storage: SettingsStoreOptions['storage']): { state: unknown; version: number } {
  try {
    const raw = storage?.getItem(SETTINGS_STORAGE_KEY);
    if (!raw) {
      return { state: null, version: SETTINGS_VERSION };
    }
    const parsed = JSON.parse(raw) as { state?: unknown; version?: unknown };
    return { state: parsed.state ?? null, version: typeof parsed.version === 'number' ? parsed.version : 0 };
  } catch {
    return { state: null, version: SETTINGS_VERSION };
  }
}

export function createSettingsStore(options: SettingsStoreOptions): SettingsStore {
  const setTimer = options.setTimer ?? ((callback, ms) => setTimeout(callback, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const rules: ApiBaseRules = { ...options, defaultLoopbackPort: true };
  let failures = 0;
  let timer: unknown = null;

  const stored = readStored(options.storage);
  const initial = loadSettings(stored.state, stored.version, rules);

  const store = createStore<SettingsState>()((set, get) => {
    const persist = () => {
      try {
        options.storage?.setItem(
          SETTINGS_STORAGE_KEY,
          JSON.stringify({ state: persistedPart(get()), version: SETTINGS_VERSION }),
        );
      } catch (error) {
        console.warn('Device settings could not be saved', error);
      }
    };
    const cancelTimer = () => {
      if (timer !== null) {
        clearTimer(timer);
        timer = null;
      }
    };
    return {
      ...initial,
      hasHydrated: true,
      setSettings(patch) {
        const next = { ...patch };
        if ('apiBaseUrl' in next) {
          next.apiBaseUrl = normalizeApiBase(next.apiBaseUrl, rules);
        }
        set(next);
        persist();
      },
      setApiStatus(status) {
        if (status !== 'offline') {
          failures = 0;
          cancelTimer();
          set({ apiStatus: status });
          return;
        }
        if (get().apiStatus === 'offline') {
          return;
        }
        failures += 1;
        if (failures >= OFFLINE_AFTER_FAILURES) {
          cancelTimer();
          set({ apiStatus: 'offline' });
          return;
        }
        cancelTimer();
        timer = setTimer(() => {
          timer = null;
          if (failures > 0 && get().apiStatus === 'online') {
            set({ apiStatus: 'offline' });
          }
        }, OFFLINE_AFTER_MS);
      },
      forceProductionBackend() {
        const { apiMode, apiBaseUrl } = get();
        if (apiMode !== 'real' || apiBaseUrl !== options.productionBase) {
          set({ apiMode: 'real', apiBaseUrl: options.productionBase });
          persist();
        }
      },
    };
  });
  return store;
}
