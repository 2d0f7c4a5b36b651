import { createHash } from 'node:crypto';
import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../../api/errors';
import { normalizeSession, workingLoginFrom, type PosSession } from '../sessionRecord';
import { generateDeviceKey, makePinProof, PROOF_PREFIX, verifyPinProof } from './pinProof';
import { createPinProofStore, type OfflineRecordIO } from './proofStore';
import { recheckOfflineSignIn, signInWithPin, type PinAttempt, type PinSignInDeps } from './pinSignIn';

const session: PosSession = normalizeSession({
  posSessionId: 's1',
  user: { id: '7', name: 'Дилноза', roleKey: 'cashier', permissions: { 'pos.enabled': true } },
  organization: { status: 'active' },
  branch: { id: '1', name: 'Центр' },
  register: { id: '3', name: 'Касса 1', branchId: '1' },
  device: { id: 'd1' },
});

const attempt: PinAttempt = { pin: '2580', preferredUserId: '7', registerId: '3', branchId: '1' };

function fileRecord(): OfflineRecordIO & { file: () => unknown } {
  let text = 'null';
  return {
    read: async () => JSON.parse(text) as unknown,
    // Written as the host writes offline-data.json: plain JSON text.
    write: async (value) => void (text = JSON.stringify(value)),
    file: () => JSON.parse(text) as unknown,
  };
}

async function setup(online: PinSignInDeps['online'], reachable = true) {
  const io = fileRecord();
  const key = await generateDeviceKey();
  const deps: PinSignInDeps = {
    online: vi.fn(online),
    backendReachable: () => reachable,
    proofs: createPinProofStore(io),
    deviceKey: async () => key,
    loginFor: workingLoginFrom,
  };
  return { deps, io, key };
}

const refusal = (code: string) => new ApiHttpError(403, 'refused', { code });

describe('offline PIN proof', () => {
  it('a copied offline-data file does not verify without this device\'s secret, and is no plain hash', async () => {
    const { deps, io, key } = await setup(async () => session);
    await signInWithPin(deps, attempt);
    const stored = (io.file() as { cache: { pinProofs: Record<string, unknown> } }).cache.pinProofs['7'];
    expect(stored).toMatchObject({ v: PROOF_PREFIX, iterations: 150_000 });

    expect(await verifyPinProof('2580', '7', key, stored)).toBe(true);
    expect(await verifyPinProof('2581', '7', key, stored)).toBe(false);
    // Someone with the file but another key (another device, or none) cannot test PINs against it.
    expect(await verifyPinProof('2580', '7', await generateDeviceKey(), stored)).toBe(false);

    // The old scheme's digest of every 4-digit PIN never equals the stored proof.
    const proofText = (stored as { proof: string }).proof;
    for (let pin = 0; pin < 10_000; pin += 1) {
      const text = PROOF_PREFIX + '7:' + String(pin).padStart(4, '0');
      if (createHash('sha256').update(text).digest('hex') === proofText) {
        throw new Error('the proof is a plain digest of PIN ' + pin);
      }
    }
  });

  it('two proofs of the same PIN differ by their salt', async () => {
    const key = await generateDeviceKey();
    const [a, b] = await Promise.all([makePinProof('1111', '7', key, { iterations: 1000 }), makePinProof('1111', '7', key, { iterations: 1000 })]);
    expect(a.salt).not.toBe(b.salt);
    expect(a.proof).not.toBe(b.proof);
  });
});

describe('PIN sign-in: online first, proof only when the backend is away', () => {
  it('online success opens from the backend and stores a proof', async () => {
    const { deps } = await setup(async () => session);
    await expect(signInWithPin(deps, attempt)).resolves.toEqual({ source: 'online', session });
    expect(await deps.proofs.get('7')).not.toBeNull();
  });

  it('online, a stored proof is never used: the backend refusing the PIN keeps the till locked and deletes the proof', async () => {
    const { deps } = await setup(async () => session);
    await signInWithPin(deps, attempt); // the PIN worked once, a proof exists
    vi.mocked(deps.online).mockRejectedValue(refusal('INVALID_PIN'));

    await expect(signInWithPin(deps, attempt)).rejects.toMatchObject({ code: 'INVALID_PIN' });
    expect(await deps.proofs.get('7')).toBeNull();
    // With the proof gone the till does not open offline either.
    vi.mocked(deps.online).mockRejectedValue(new ApiConnectionError());
    await expect(signInWithPin(deps, attempt)).rejects.toThrow('ещё не был подтверждён онлайн');
  });

  it('a mistyped PIN refused online leaves the good proof alone', async () => {
    const { deps } = await setup(async () => session);
    await signInWithPin(deps, attempt);
    vi.mocked(deps.online).mockRejectedValue(refusal('INVALID_PIN'));
    await expect(signInWithPin(deps, { ...attempt, pin: '0000' })).rejects.toMatchObject({ code: 'INVALID_PIN' });
    expect(await deps.proofs.get('7')).not.toBeNull();
  });

  it.each([
    ['the backend is known to be away', false, new ApiConnectionError()],
    ['the online call fails on the network', true, new ApiConnectionError('API недоступен')],
  ])('opens from the proof when %s', async (_name, reachable, failure) => {
    const { deps } = await setup(async () => session);
    await signInWithPin(deps, attempt);
    const offline = { ...deps, backendReachable: () => reachable, online: vi.fn(async () => Promise.reject(failure)) };

    const result = await signInWithPin(offline, attempt);
    expect(result).toMatchObject({ source: 'offline', login: { user: { id: '7' }, register: { id: '3' } } });
    expect(offline.online).toHaveBeenCalledTimes(reachable ? 1 : 0);
    await expect(signInWithPin(offline, { ...attempt, pin: '1111' })).rejects.toThrow('ещё не был подтверждён онлайн');
    await expect(signInWithPin(offline, { ...attempt, registerId: '4' })).rejects.toThrow('ещё не был подтверждён онлайн');
  });

  it('a server error (5xx) is not a reason to trust the proof', async () => {
    const { deps } = await setup(async () => session);
    await signInWithPin(deps, attempt);
    vi.mocked(deps.online).mockRejectedValue(new ApiHttpError(502, 'Bad gateway'));
    await expect(signInWithPin(deps, attempt)).rejects.toMatchObject({ status: 502 });
  });
});

describe('background re-check of a till opened offline', () => {
  it.each([
    ['INVALID_PIN', 'revoked', null],
    ['POS_ACCESS_DENIED', 'revoked', null],
    ['PIN_BRANCH_ACCESS_DENIED', 'revoked', null],
  ])('%s deletes the proof and asks for a lock', async (code, outcome) => {
    const { deps } = await setup(async () => session);
    await signInWithPin(deps, attempt);
    vi.mocked(deps.online).mockRejectedValue(refusal(code));
    await expect(recheckOfflineSignIn(deps, attempt)).resolves.toEqual({ outcome });
    expect(await deps.proofs.get('7')).toBeNull();
  });

  it.each([
    ['a connection error', new ApiConnectionError(), 'unreachable'],
    ['a server error', new ApiHttpError(503, 'down'), 'unreachable'],
    ['a lockout', refusal('POS_LOCKED'), 'failed'],
  ])('%s keeps the proof', async (_name, failure, outcome) => {
    const { deps } = await setup(async () => session);
    await signInWithPin(deps, attempt);
    vi.mocked(deps.online).mockRejectedValue(failure);
    await expect(recheckOfflineSignIn(deps, attempt)).resolves.toEqual({ outcome });
    expect(await deps.proofs.get('7')).not.toBeNull();
  });

  it('a confirmation refreshes the session', async () => {
    const { deps } = await setup(async () => session);
    await expect(recheckOfflineSignIn(deps, attempt)).resolves.toEqual({ outcome: 'confirmed', session });
  });
});
