import { ApiCode, ApiConnectionError, ApiHttpError, isNetworkTypeFailure } from '../../api/errors';
import type { PosSession, WorkingLogin } from '../sessionRecord';
import type { DeviceKeySource } from './deviceSecret';
import { makePinProof, verifyPinProof } from './pinProof';
import type { PinProofStore } from './proofStore';

// The one rule for opening the till with a PIN, online or not:
// - the backend decides whenever it can be reached;
// - a stored proof opens the till only while the backend is unreachable, or when the online call
//   itself fails on the network;
// - a refusal that says the PIN no longer belongs to a working employee deletes the proof it
//   matches, and a till opened from that proof is locked again.

export interface PinAttempt {
  pin: string;
  preferredUserId: string | null;
  registerId: string;
  branchId: string;
}

export type PinSignInResult =
  | { source: 'online'; session: PosSession }
  | { source: 'offline'; login: WorkingLogin };

export interface PinSignInDeps {
  // POST /pos/auth/pin.
  online: (attempt: PinAttempt) => Promise<PosSession>;
  // False when the backend is already known to be away (browser offline, health checks failing).
  backendReachable(): boolean;
  proofs: PinProofStore;
  deviceKey: DeviceKeySource;
  // The working login a successful online sign-in opened, to reopen it offline later.
  loginFor(session: PosSession): WorkingLogin | null;
}

export const NOT_CONFIRMED_OFFLINE = 'API недоступен, а этот PIN ещё не был подтверждён онлайн на этой кассе.';

// Refusals that mean "this PIN does not open this till for this person any more".
export const REVOKING_CODES: ReadonlySet<string> = new Set([
  ApiCode.invalidPin,
  ApiCode.posAccessDenied,
  ApiCode.pinBranchAccessDenied,
]);

export function isRevokingRefusal(error: unknown): boolean {
  return error instanceof ApiHttpError && error.code !== undefined && REVOKING_CODES.has(error.code);
}

async function matchingCachedLogin(deps: PinSignInDeps, attempt: PinAttempt): Promise<WorkingLogin | null> {
  const login = await deps.proofs.lastLogin();
  const user = login?.user;
  if (!login || !user?.id) return null;
  if (attempt.preferredUserId && attempt.preferredUserId !== user.id) return null;
  if (login.register.id !== attempt.registerId || login.store.id !== attempt.branchId) return null;
  const key = await deps.deviceKey();
  if (!key) return null;
  return (await verifyPinProof(attempt.pin, user.id, key, await deps.proofs.get(user.id))) ? login : null;
}

async function openOffline(deps: PinSignInDeps, attempt: PinAttempt, cause?: unknown): Promise<PinSignInResult> {
  const login = await matchingCachedLogin(deps, attempt);
  if (!login) {
    throw new ApiConnectionError(NOT_CONFIRMED_OFFLINE, cause === undefined ? undefined : { cause });
  }
  return { source: 'offline', login };
}

async function rememberProof(deps: PinSignInDeps, attempt: PinAttempt, session: PosSession): Promise<void> {
  const login = deps.loginFor(session);
  const userId = login?.user?.id;
  if (!login || !userId) return;
  try {
    const key = await deps.deviceKey();
    if (key) {
      await deps.proofs.put(userId, await makePinProof(attempt.pin, userId, key), login);
    }
  } catch (error) {
    // Losing the proof only costs offline sign-in for this employee until the next one.
    console.warn('Offline PIN proof was not saved', error);
  }
}

// A refused PIN that matches a stored proof shows the proof is stale: delete it.
async function forgetRevokedProof(deps: PinSignInDeps, attempt: PinAttempt): Promise<boolean> {
  try {
    const login = await matchingCachedLogin(deps, attempt);
    if (login?.user?.id) {
      await deps.proofs.remove(login.user.id);
      return true;
    }
  } catch (error) {
    console.warn('Offline PIN proof could not be checked', error);
  }
  return false;
}

export async function signInWithPin(deps: PinSignInDeps, attempt: PinAttempt): Promise<PinSignInResult> {
  if (!deps.backendReachable()) {
    return openOffline(deps, attempt);
  }
  try {
    const session = await deps.online(attempt);
    await rememberProof(deps, attempt, session);
    return { source: 'online', session };
  } catch (error) {
    if (error instanceof ApiConnectionError) {
      return openOffline(deps, attempt, error);
    }
    if (isRevokingRefusal(error)) {
      await forgetRevokedProof(deps, attempt);
    }
    throw error;
  }
}

export type RecheckOutcome = 'confirmed' | 'revoked' | 'unreachable' | 'failed';

// Asks the backend about a till that was opened from a proof. The caller locks the till on
// "revoked"; "unreachable" keeps it open and is asked again later.
export async function recheckOfflineSignIn(
  deps: PinSignInDeps,
  attempt: PinAttempt,
): Promise<{ outcome: RecheckOutcome; session?: PosSession }> {
  try {
    const session = await deps.online(attempt);
    await rememberProof(deps, attempt, session);
    return { outcome: 'confirmed', session };
  } catch (error) {
    if (isRevokingRefusal(error)) {
      const login = await deps.proofs.lastLogin();
      if (login?.user?.id) {
        await deps.proofs.remove(login.user.id);
      }
      return { outcome: 'revoked' };
    }
    return { outcome: isNetworkTypeFailure(error) ? 'unreachable' : 'failed' };
  }
}
