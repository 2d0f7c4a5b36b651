import { ApiHttpError, sessionRequiredError } from '../api/errors';
import { jsonBody, type JsonObject, type RequestFn } from '../api/request';
import type { DeviceIdentity } from '../host';
import { asRecord, textOr } from '../../domain/shared/json';
import { branchAccess } from '../registers/records';
import { normalizeSession, type MediaResolver, type PosSession } from './sessionRecord';
import type { SessionVault } from './sessionVault';
import { normalizeSystemBehavior, type SystemBehavior } from './systemBehavior';
import type { PinAttempt } from './offlinePin/pinSignIn';
import { mapAccounts, type EmployeeAccount } from './accounts';

export interface Credentials {
  orgCode: string;
  login: string;
  password: string;
}

export interface RegisterBranding {
  id: string;
  photoUrl: string;
  logoUrl: string;
  hasPhoto: boolean;
  hasLogo: boolean;
}

export interface AuthApiDeps {
  request: RequestFn;
  vault: SessionVault;
  media: MediaResolver;
}

export const SESSION_RESUME_TIMEOUT_MS = 5000;

// The backend calls of sign-in and the session, each keeping the stored session in step with
// the answer.
export function createAuthApi({ request, vault, media }: AuthApiDeps) {
  const requireToken = async () => {
    if (!(await vault.currentToken())) {
      throw sessionRequiredError();
    }
  };

  const store = async (answer: JsonObject, token?: string): Promise<PosSession> => {
    const session = normalizeSession(answer.session, media);
    const update: Parameters<SessionVault['write']>[0] = { session, expiresAt: textOr(answer.expiresAt) || session.expiresAt };
    if (token) update.token = token;
    await vault.write(update);
    return session;
  };

  // The session's branch is filled in from the live branch list; a failure there changes nothing.
  const completeBranch = async (session: PosSession): Promise<PosSession> => {
    if (!session.branch) return session;
    try {
      const { branches } = branchAccess(await request('/branches', { cache: 'no-store' }));
      const live = branches.find((branch) => branch.id === session.branch?.id);
      if (live) {
        return { ...session, branch: { ...session.branch, ...live } };
      }
    } catch {
      // keep the session's own copy
    }
    return session;
  };

  return {
    async login(credentials: Credentials, identity: DeviceIdentity): Promise<PosSession> {
      const answer = await request(
        '/pos/auth/login',
        jsonBody({ ...credentials, trustedDevice: true, ...identity }, 'POST', true),
      );
      const token = textOr(answer.token);
      if (!token) {
        throw new ApiHttpError(500, 'Сервер не выдал токен сессии кассы.');
      }
      await vault.write(null);
      return store(answer, token);
    },

    async resumePosSession(): Promise<PosSession> {
      await requireToken();
      try {
        const session = await store(await request('/pos/session'));
        return completeBranch(session);
      } catch (error) {
        if (error instanceof ApiHttpError && [401, 403, 404].includes(error.status)) {
          await vault.clear();
        }
        throw error;
      }
    },

    async authenticatePin(attempt: PinAttempt): Promise<PosSession> {
      await requireToken();
      const body: Record<string, string> = { pin: attempt.pin, registerId: attempt.registerId, branchId: attempt.branchId };
      if (attempt.preferredUserId) body.preferredUserId = attempt.preferredUserId;
      const session = await store(await request('/pos/auth/pin', jsonBody(body)));
      return completeBranch(session);
    },

    async lockPosSession(): Promise<PosSession> {
      await requireToken();
      return store(await request('/pos/auth/lock', jsonBody({})));
    },

    async logoutPosSession(): Promise<void> {
      try {
        if (await vault.currentToken()) {
          await request('/pos/auth/logout', jsonBody({}));
        }
      } finally {
        await vault.clear();
      }
    },

    async getRegisterBranding(): Promise<RegisterBranding> {
      const register = asRecord((await request('/pos/session/register-branding')).register);
      const photoUrl = media(textOr(register.photoUrl ?? register.photo_url).trim());
      const logoUrl = media(textOr(register.logoUrl ?? register.logo_url).trim());
      const hasPhoto = typeof register.hasPhoto === 'boolean' ? register.hasPhoto : photoUrl !== '';
      const hasLogo = typeof register.hasLogo === 'boolean' ? register.hasLogo : logoUrl !== '';
      if ((hasPhoto && !photoUrl) || (hasLogo && !logoUrl)) {
        throw new Error('Register branding payload is incomplete');
      }
      return { id: textOr(register.id), photoUrl, logoUrl, hasPhoto, hasLogo };
    },

    async getUsers(): Promise<EmployeeAccount[]> {
      return mapAccounts((await request('/pos/accounts')).accounts, media);
    },

    async getSystemBehaviorSettings(): Promise<SystemBehavior> {
      return normalizeSystemBehavior((await request('/settings/system-behavior', { cache: 'no-store' })).settings);
    },
  };
}

export type AuthApi = ReturnType<typeof createAuthApi>;
