import { describe, expect, it } from 'vitest';
import { memoryStorage, memoryStore, safeStorage } from '../storage/keyValue';
import { normalizeSession } from './sessionRecord';
import { createSessionVault, SESSION_MIRROR_KEY } from './sessionVault';

const session = normalizeSession({ posSessionId: 'p1', expiresAt: '2026-12-31T00:00:00Z', branch: { id: '2' }, register: { id: '3' } });

function desktop() {
  let sealed: unknown = null;
  const host = {
    readPosSession: async () => sealed,
    writePosSession: async (value: unknown) => {
      sealed = JSON.parse(JSON.stringify(value)) as unknown;
      return { path: '/data/pos-session.json' };
    },
    clearPosSession: async () => {
      sealed = null;
      return { path: '/data/pos-session.json' };
    },
  };
  const local = memoryStorage();
  return { vault: createSessionVault({ host, database: memoryStore(), local: safeStorage(local) }), local, sealed: () => sealed };
}

describe('session vault', () => {
  it('on the desktop seals everything through the host and mirrors it without token or secret', async () => {
    const { vault, local, sealed } = desktop();
    await vault.write({ token: 'tok-1', session, pinProofSecret: 'ab'.repeat(32) });
    expect(sealed()).toMatchObject({ token: 'tok-1', pinProofSecret: 'ab'.repeat(32) });
    const mirror = local.data.get(SESSION_MIRROR_KEY) ?? '';
    expect(mirror).toContain('"posSessionId":"p1"');
    expect(mirror).not.toMatch(/tok-1|pinProofSecret|abab/);
    expect(vault.readMirror()?.session.register?.id).toBe('3');
  });

  it('a token-less update keeps the stored token and secret; one with nothing stored is dropped', async () => {
    const { vault, sealed } = desktop();
    expect(await vault.write({ session })).toBeNull();
    expect(sealed()).toBeNull();

    await vault.write({ token: 'tok-1', session, pinProofSecret: 'cd'.repeat(32) });
    const locked = normalizeSession({ ...session, posSessionId: 'p2', expiresAt: '2027-01-05T00:00:00Z' });
    await vault.write({ session: locked });
    expect(sealed()).toMatchObject({ token: 'tok-1', pinProofSecret: 'cd'.repeat(32), expiresAt: '2027-01-05T00:00:00Z', session: { posSessionId: 'p2' } });

    // A new sign-in (a new token) starts without the old secret.
    await vault.write({ token: 'tok-2', session });
    expect(sealed()).not.toHaveProperty('pinProofSecret');
  });

  it('clearing forgets memory, the sealed file and the mirror', async () => {
    const { vault, local, sealed } = desktop();
    await vault.write({ token: 'tok-1', session });
    await vault.clear();
    expect(await vault.currentToken()).toBeNull();
    expect(sealed()).toBeNull();
    expect(local.data.has(SESSION_MIRROR_KEY)).toBe(false);
  });

  it('in a browser keeps it in the database with a full mirror, readable by the next page', async () => {
    const database = memoryStore();
    const local = memoryStorage();
    await createSessionVault({ host: null, database, local: safeStorage(local) }).write({ token: 'tok-1', session });
    expect(database.data.get('pos-session')).toMatchObject({ token: 'tok-1' });

    const nextPage = createSessionVault({ host: null, database: memoryStore(), local: safeStorage(local) });
    expect(await nextPage.currentToken()).toBe('tok-1');
  });

  it('treats a stored value without a text token as no session', async () => {
    const database = memoryStore({ 'pos-session': { token: 42, session } });
    expect(await createSessionVault({ host: null, database, local: safeStorage(memoryStorage()) }).read()).toBeNull();
  });
});
