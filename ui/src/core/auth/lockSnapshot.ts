import type { SafeStorage } from '../storage/keyValue';
import { normalizeSession, type PosSession, type WorkingLogin } from './sessionRecord';

export const LOCK_SNAPSHOT_KEY = 'gardenbook:pos-lock-snapshot';
export const LOCK_REQUESTED_KEY = 'gardenbook:pos-lock-requested';

export interface LockSnapshot {
  session: PosSession;
  login: WorkingLogin;
}

// What the till showed when it was locked, so the PIN screen opens at once for the same register.
export function writeLockSnapshot(storage: SafeStorage, snapshot: LockSnapshot): void {
  storage.writeJson(LOCK_SNAPSHOT_KEY, snapshot);
  storage.writeText(LOCK_REQUESTED_KEY, '1');
}

// Read once: the snapshot is removed as it is taken.
export function takeLockSnapshot(storage: SafeStorage): LockSnapshot | null {
  const raw = storage.readJson(LOCK_SNAPSHOT_KEY);
  storage.remove(LOCK_SNAPSHOT_KEY);
  storage.remove(LOCK_REQUESTED_KEY);
  if (typeof raw !== 'object' || raw === null) return null;
  const record = raw as { session?: unknown; login?: unknown };
  if (typeof record.login !== 'object' || record.login === null) return null;
  const login = record.login as WorkingLogin;
  if (!login.store?.id || !login.register?.id) return null;
  return { session: normalizeSession(record.session), login };
}

// A stand-by session for a lock made without any stored session (the till opened offline).
export function standbySession(login: WorkingLogin, now: Date): PosSession {
  return normalizeSession({
    posSessionId: 'local-lock-session',
    expiresAt: new Date(now.getTime() + 7 * 24 * 3600 * 1000).toISOString(),
    user: null,
    organization: {
      organizationName: login.store.name,
      orgCode: '',
      status: 'active',
      subscriptionStatus: 'active',
      timezone: 'Asia/Tashkent',
      currency: 'UZS',
    },
    branch: login.store,
    register: login.register,
    systemBehavior: login.systemBehavior,
    device: { id: '' },
  });
}
