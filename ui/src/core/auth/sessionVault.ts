import type { HostAdapter } from '../host';
import type { KeyValueStore, SafeStorage } from '../storage/keyValue';
import { normalizeSession, type PosSession } from './sessionRecord';

export const SESSION_DB_KEY = 'pos-session';
export const SESSION_MIRROR_KEY = 'gardenbook:pos-session';

// The till's sign-in as kept across restarts.
export interface StoredSession {
  token: string;
  expiresAt: string;
  session: PosSession;
  // Desktop only: the secret that keys this till's offline PIN proofs. It lives inside the sealed
  // session and nowhere else, so a copied offline-data file proves nothing on its own.
  pinProofSecret?: string;
}

export type StoredSessionUpdate = Partial<StoredSession> & { session: PosSession };

export interface SessionVault {
  read(): Promise<StoredSession | null>;
  // What the last run left in local storage, readable before anything async has happened.
  readMirror(): { session: PosSession } | null;
  write(value: StoredSessionUpdate | null): Promise<StoredSession | null>;
  clear(): Promise<void>;
  currentToken(): Promise<string | null>;
}

export interface SessionVaultDeps {
  // Inside the desktop host the session is sealed on disk by the host.
  host: Pick<HostAdapter, 'readPosSession' | 'writePosSession' | 'clearPosSession'> | null;
  // The browser's database, used when there is no host.
  database: KeyValueStore;
  local: SafeStorage;
}

function asStored(value: unknown): StoredSession | null {
  if (typeof value !== 'object' || value === null) return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.token !== 'string' || raw.token === '') return null;
  const stored: StoredSession = {
    token: raw.token,
    expiresAt: typeof raw.expiresAt === 'string' ? raw.expiresAt : '',
    session: normalizeSession(raw.session),
  };
  if (typeof raw.pinProofSecret === 'string' && raw.pinProofSecret !== '') {
    stored.pinProofSecret = raw.pinProofSecret;
  }
  return stored;
}

export function createSessionVault(deps: SessionVaultDeps): SessionVault {
  let memory: StoredSession | null | undefined;

  // The desktop mirror never holds the token or the proof secret: local storage is not sealed.
  const mirror = (stored: StoredSession) => {
    const { pinProofSecret: _secret, ...rest } = stored;
    deps.local.writeJson(SESSION_MIRROR_KEY, deps.host ? { expiresAt: rest.expiresAt, session: rest.session } : rest);
  };

  const load = async (): Promise<StoredSession | null> => {
    if (deps.host) {
      return asStored(await deps.host.readPosSession());
    }
    const value: unknown = await deps.database.get(SESSION_DB_KEY).catch(() => null);
    return asStored(value) ?? asStored(deps.local.readJson(SESSION_MIRROR_KEY));
  };

  const persist = async (stored: StoredSession | null) => {
    if (stored === null) {
      deps.local.remove(SESSION_MIRROR_KEY);
      if (deps.host) {
        await deps.host.clearPosSession();
      } else {
        await deps.database.delete(SESSION_DB_KEY).catch(() => undefined);
      }
      return;
    }
    mirror(stored);
    if (deps.host) {
      await deps.host.writePosSession(stored);
    } else {
      await deps.database.set(SESSION_DB_KEY, stored).catch(() => undefined);
    }
  };

  const vault: SessionVault = {
    async read() {
      if (memory === undefined) {
        memory = await load();
        if (memory && deps.host) {
          mirror(memory);
        }
      }
      return memory;
    },
    readMirror() {
      const raw = deps.local.readJson(SESSION_MIRROR_KEY);
      if (typeof raw !== 'object' || raw === null || !('session' in raw)) return null;
      return { session: normalizeSession(raw.session) };
    },
    async write(value) {
      if (value === null) {
        memory = null;
        await persist(null);
        return null;
      }
      const current = await vault.read();
      const token = value.token ?? current?.token;
      if (!token) {
        // A token-less update with nothing stored has nothing to attach to.
        return null;
      }
      const next: StoredSession = {
        token,
        expiresAt: value.session.expiresAt || value.expiresAt || current?.expiresAt || '',
        session: value.session,
      };
      const secret = value.pinProofSecret ?? (value.token === undefined || value.token === current?.token ? current?.pinProofSecret : undefined);
      if (secret) {
        next.pinProofSecret = secret;
      }
      memory = next;
      await persist(next);
      return next;
    },
    clear: () => vault.write(null).then(() => undefined),
    async currentToken() {
      return (await vault.read())?.token ?? null;
    },
  };
  return vault;
}
