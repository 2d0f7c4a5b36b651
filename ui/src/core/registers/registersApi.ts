import { sessionRequiredError } from '../api/errors';
import { jsonBody, queryString, type RequestFn } from '../api/request';
import { normalizeSession, type MediaResolver, type PosSession } from '../auth/sessionRecord';
import type { SessionVault } from '../auth/sessionVault';
import { asRecord, textOr } from '../../domain/shared/json';
import { activeRegisters, branchAccess, freeRegisterAvailability, mapBranch, type Branch, type Register } from './records';

export interface RegistersApiDeps {
  request: RequestFn;
  vault: SessionVault;
  media: MediaResolver;
}

function moveToFront<T extends { id: string }>(list: T[], item: T): T[] {
  return [item, ...list.filter((entry) => entry.id !== item.id)];
}

// Branches and registers, with the last lists kept in memory for later screens.
export function createRegistersApi({ request, vault, media }: RegistersApiDeps) {
  let branches: Branch[] = [];
  const registersByBranch = new Map<string, Register[]>();

  return {
    knownBranches: () => branches,
    knownRegisters: (branchId: string) => registersByBranch.get(branchId) ?? [],

    async getPosBranchAccess() {
      const access = branchAccess(await request('/pos/branches'));
      branches = access.branches;
      return access;
    },

    async getStores(): Promise<Branch[]> {
      return branchAccess(await request('/branches', { cache: 'no-store' })).branches;
    },

    async getFreeRegisterAvailability(branchId: string) {
      const availability = freeRegisterAvailability(
        await request(`/pos/branches/${encodeURIComponent(branchId)}/registers/free`),
        branchId,
      );
      registersByBranch.set(branchId, availability.registers);
      return availability;
    },

    async getRegisters(branchId?: string): Promise<Register[]> {
      return activeRegisters((await request('/pos/registers' + queryString({ branchId }))).registers);
    },

    // Binds this device to the register; the PIN is asked next, so no employee is signed in.
    async claimRegister(registerId: string): Promise<PosSession> {
      if (!(await vault.currentToken())) {
        throw sessionRequiredError();
      }
      const answer = await request(`/pos/registers/${encodeURIComponent(registerId)}/claim`, jsonBody({}));
      const session = normalizeSession(answer.session, media);
      const branchRaw = asRecord(answer.branch);
      if (!session.branch && Object.keys(branchRaw).length > 0) {
        session.branch = mapBranch(branchRaw);
      }
      const registerRaw = asRecord(answer.register);
      if (Object.keys(registerRaw).length > 0) {
        const over = normalizeSession({ register: registerRaw, branch: session.branch }, media).register;
        session.register = { ...(session.register ?? over!), ...over!, storeId: over?.storeId || session.register?.storeId || '' };
      }
      session.user = null;
      await vault.write({ session, expiresAt: textOr(answer.expiresAt) || session.expiresAt });
      if (session.branch) {
        branches = moveToFront(branches, session.branch);
      }
      return session;
    },
  };
}

export type RegistersApi = ReturnType<typeof createRegistersApi>;
