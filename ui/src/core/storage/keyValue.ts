// Small persistent stores the client core shares: the page's indexed database (asynchronous,
// holds structured values such as non-extractable crypto keys) and local storage (synchronous,
// read at start before anything has loaded).

export interface KeyValueStore {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
}

export const POS_DATABASE = 'gardenbook-pos';
const POS_DATABASE_VERSION = 1;
const STATE_STORE = 'state';

function promised<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

// The "state" store of the page's database, opened once on first use.
export function indexedDbStore(factory: IDBFactory = indexedDB, name = POS_DATABASE): KeyValueStore {
  let opening: Promise<IDBDatabase> | null = null;
  const open = () => {
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const request = factory.open(name, POS_DATABASE_VERSION);
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(STATE_STORE)) {
          request.result.createObjectStore(STATE_STORE);
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => {
        opening = null;
        reject(request.error ?? new Error('IndexedDB is not available'));
      };
    });
    return opening;
  };
  const run = async <T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>) => {
    const db = await open();
    return promised(work(db.transaction(STATE_STORE, mode).objectStore(STATE_STORE)));
  };
  return {
    get: (key) => run('readonly', (store) => store.get(key)),
    set: async (key, value) => void (await run('readwrite', (store) => store.put(value, key))),
    delete: async (key) => void (await run('readwrite', (store) => store.delete(key))),
  };
}

export function memoryStore(initial: Record<string, unknown> = {}): KeyValueStore & { data: Map<string, unknown> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    get: async (key) => data.get(key),
    set: async (key, value) => void data.set(key, value),
    delete: async (key) => void data.delete(key),
  };
}

export type SyncStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

// Local or session storage that never throws: a full or blocked storage costs the mirror, not
// the till.
export interface SafeStorage {
  readJson(key: string): unknown;
  writeJson(key: string, value: unknown): void;
  readText(key: string): string | null;
  writeText(key: string, value: string): void;
  remove(key: string): void;
}

export function safeStorage(storage: SyncStorage | null | undefined): SafeStorage {
  const attempt = <T>(work: () => T, fallback: T): T => {
    try {
      return storage ? work() : fallback;
    } catch {
      return fallback;
    }
  };
  return {
    readText: (key) => attempt(() => storage!.getItem(key), null),
    writeText: (key, value) => attempt(() => storage!.setItem(key, value), undefined),
    readJson(key) {
      const raw = this.readText(key);
      if (raw === null) return null;
      try {
        return JSON.parse(raw) as unknown;
      } catch {
        return null;
      }
    },
    writeJson(key, value) {
      this.writeText(key, JSON.stringify(value));
    },
    remove: (key) => attempt(() => storage!.removeItem(key), undefined),
  };
}

export function memoryStorage(): SyncStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
    removeItem: (key) => void data.delete(key),
  };
}
