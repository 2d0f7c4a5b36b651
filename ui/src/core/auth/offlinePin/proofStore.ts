import { isObject } from '../../../domain/shared/json';
import type { HostAdapter } from '../../host';
import type { KeyValueStore } from '../../storage/keyValue';
import type { WorkingLogin } from '../sessionRecord';
import { isPinProof, type PinProof } from './pinProof';

// The parts of the offline data record that PIN sign-in owns: the proofs by user id and the last
// working login the till can reopen with. The rest of the record is left as it is found.
export interface PinProofStore {
  get(userId: string): Promise<PinProof | null>;
  put(userId: string, proof: PinProof, login: WorkingLogin): Promise<void>;
  remove(userId: string): Promise<void>;
  lastLogin(): Promise<WorkingLogin | null>;
  clear(): Promise<void>;
}

export interface OfflineRecordIO {
  read(): Promise<unknown>;
  write(value: unknown): Promise<void>;
}

export const OFFLINE_DATA_KEY = 'offline-data';

export function hostOfflineRecord(host: Pick<HostAdapter, 'readOfflineData' | 'writeOfflineData'>): OfflineRecordIO {
  return { read: () => host.readOfflineData(), write: async (value) => void (await host.writeOfflineData(value)) };
}

export function databaseOfflineRecord(database: KeyValueStore): OfflineRecordIO {
  return { read: () => database.get(OFFLINE_DATA_KEY), write: (value) => database.set(OFFLINE_DATA_KEY, value) };
}

// The offline record and its copy as stored; this store touches only its own fields of the copy.
type Stored = Record<string, unknown>;

function emptyRecord(): Stored {
  return { version: 1, cache: {}, queue: [], failedQueue: [], idMap: {}, updatedAt: new Date().toISOString() };
}

function usable(value: unknown): Stored & { cache: Stored } {
  if (!isObject(value) || value.version !== 1 || !isObject(value.cache)) return { ...emptyRecord(), cache: {} };
  return { ...value, cache: value.cache };
}

export function createPinProofStore(io: OfflineRecordIO): PinProofStore {
  // Read-modify-write runs one at a time so two updates never lose each other.
  let chain: Promise<unknown> = Promise.resolve();
  const update = (change: (cache: Stored) => void) => {
    const next = chain.then(async () => {
      const record = usable(await io.read().catch(() => null));
      const cache = { ...record.cache };
      change(cache);
      await io.write({ ...record, cache, updatedAt: new Date().toISOString() });
    });
    chain = next.catch(() => undefined);
    return next;
  };
  const proofs = (cache: Stored): Stored => (isObject(cache.pinProofs) ? { ...cache.pinProofs } : {});
  const readCache = async (): Promise<Stored> => {
    await chain;
    return usable(await io.read().catch(() => null)).cache;
  };

  return {
    async get(userId) {
      const proof = proofs(await readCache())[userId];
      return isPinProof(proof) ? proof : null;
    },
    put: (userId, proof, login) =>
      update((cache) => {
        cache.pinProofs = { ...proofs(cache), [userId]: proof };
        cache.lastLogin = login;
        cache.currentUser = login.user;
      }),
    remove: (userId) =>
      update((cache) => {
        const next = proofs(cache);
        delete next[userId];
        cache.pinProofs = next;
      }),
    async lastLogin() {
      const login = (await readCache()).lastLogin as WorkingLogin | null | undefined;
      return login?.store?.id && login.register?.id ? login : null;
    },
    clear: () =>
      update((cache) => {
        cache.pinProofs = {};
        cache.lastLogin = null;
        cache.currentUser = null;
        cache.lastPosSession = null;
      }),
  };
}
