import { ApiHttpError } from '../api/errors';
import type { PosUser, WorkingLogin } from '../auth/sessionRecord';
import type { SystemBehavior } from '../auth/systemBehavior';
import { activeBranches } from '../registers/records';

export interface HeldLogin {
  user: PosUser | null;
  systemBehavior: SystemBehavior;
}

// The working login read again from the backend, laid over what the till holds. The branch list
// arrives raw (numeric ids, snake_case fields), so it goes through the branch mapping first: a
// numeric id in the auth store would restart the session's services and break the realtime
// cursor scope, which expects texts.
export function refreshedLogin(held: HeldLogin, login: WorkingLogin, rawBranches: unknown, behaviour: SystemBehavior | null): WorkingLogin {
  const live = activeBranches(rawBranches).find((branch) => branch.id === login.store.id);
  return {
    user: login.user ?? held.user,
    register: login.register,
    store: live ? { ...login.store, ...live } : login.store,
    systemBehavior: behaviour ?? held.systemBehavior,
  };
}

// The backend refused the session itself (revoked, expired, register released): the till holds
// no usable token any more and goes back to sign-in. Network failures and server errors keep it.
export function sessionEnded(outcome: PromiseSettledResult<unknown>): string | null {
  if (outcome.status !== 'rejected') return null;
  const error: unknown = outcome.reason;
  if (!(error instanceof ApiHttpError) || ![401, 403, 404].includes(error.status)) return null;
  return error.message || 'Сессия кассы истекла. Войдите снова.';
}
