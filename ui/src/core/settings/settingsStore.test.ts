import { describe, expect, it, vi } from 'vitest';
import { SETTINGS_STORAGE_KEY } from './deviceSettings';
import { createSettingsStore } from './settingsStore';

const PROD = 'https://pos.example.uz/api';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value), data };
}

function manualTimers() {
  const pending = new Map<number, () => void>();
  let next = 1;
  return {
    setTimer: (callback: () => void) => {
      pending.set(next, callback);
      return next++;
    },
    clearTimer: (handle: unknown) => void pending.delete(handle as number),
    fire: () => {
      const callbacks = [...pending.values()];
      pending.clear();
      callbacks.forEach((callback) => callback());
    },
    pending,
  };
}

describe('settings store', () => {
  it('normalises a base set by hand, keeping a loopback address, and persists without the status', () => {
    const storage = memoryStorage();
    const store = createSettingsStore({ productionBase: PROD, storage });
    store.getState().setSettings({ apiBaseUrl: 'http://localhost:5173' });
    expect(store.getState().apiBaseUrl).toBe('http://localhost:5182/api');
    const saved = JSON.parse(storage.data.get(SETTINGS_STORAGE_KEY)!) as { state: Record<string, unknown>; version: number };
    expect(saved.version).toBe(13);
    expect(saved.state.apiBaseUrl).toBe('http://localhost:5182/api');
    expect(saved.state).not.toHaveProperty('apiStatus');

    // The same value read back at the next start is dropped: loopback means production.
    expect(createSettingsStore({ productionBase: PROD, storage }).getState().apiBaseUrl).toBe(PROD);
  });

  it('migrates an old record when it loads', () => {
    const storage = memoryStorage({
      [SETTINGS_STORAGE_KEY]: JSON.stringify({ state: { receiptPrinterWidthMm: 80, language: 'en' }, version: 10 }),
    });
    const state = createSettingsStore({ productionBase: PROD, storage }).getState();
    expect(state).toMatchObject({ receiptPrinterWidthExplicit: true, language: 'en', hasHydrated: true });
  });

  it('survives unreadable storage', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const broken = { getItem: () => '{not json', setItem: () => { throw new Error('quota'); } };
    const store = createSettingsStore({ productionBase: PROD, storage: broken });
    expect(store.getState().apiBaseUrl).toBe(PROD);
    expect(() => store.getState().setSettings({ theme: 'dark' })).not.toThrow();
    expect(warn).toHaveBeenCalled();
  });

  it('forces the production backend back', () => {
    const store = createSettingsStore({ productionBase: PROD, storage: null });
    store.getState().setSettings({ apiBaseUrl: 'https://other.example', apiMode: 'mock' });
    store.getState().forceProductionBackend();
    expect(store.getState()).toMatchObject({ apiBaseUrl: PROD, apiMode: 'real' });
  });

  describe('reachability debounce', () => {
    it('two failures then a success leave it online with the counter reset', () => {
      const timers = manualTimers();
      const store = createSettingsStore({ productionBase: PROD, storage: null, ...timers });
      store.getState().setApiStatus('offline');
      store.getState().setApiStatus('offline');
      store.getState().setApiStatus('online');
      expect(timers.pending.size).toBe(0);
      // Counter is back at zero: two more failures still do not flip it.
      store.getState().setApiStatus('offline');
      store.getState().setApiStatus('offline');
      expect(store.getState().apiStatus).toBe('online');
    });

    it('three failures in a row flip it at once', () => {
      const timers = manualTimers();
      const store = createSettingsStore({ productionBase: PROD, storage: null, ...timers });
      for (let i = 0; i < 3; i += 1) store.getState().setApiStatus('offline');
      expect(store.getState().apiStatus).toBe('offline');
      expect(timers.pending.size).toBe(0);
    });

    it('one failure that lasts flips it when the timer fires, but leaves "mock" alone', () => {
      const timers = manualTimers();
      const store = createSettingsStore({ productionBase: PROD, storage: null, ...timers });
      store.getState().setApiStatus('offline');
      expect(store.getState().apiStatus).toBe('online');
      timers.fire();
      expect(store.getState().apiStatus).toBe('offline');

      const mock = createSettingsStore({ productionBase: PROD, storage: null, ...timers });
      mock.getState().setApiStatus('mock');
      mock.getState().setApiStatus('offline');
      timers.fire();
      expect(mock.getState().apiStatus).toBe('mock');
    });
  });
});
