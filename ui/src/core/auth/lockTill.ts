import type { ClientCore } from '../clientCore';
import { standbySession, writeLockSnapshot } from './lockSnapshot';
import { workingLoginFrom } from './sessionRecord';

// "Switch employee": back to the PIN screen of the same register; the register stays claimed.
export function lockTill(core: ClientCore, navigateToLogin: () => void, now: () => Date = () => new Date()): void {
  const state = core.auth.getState();
  const session = core.vault.readMirror()?.session ?? null;
  const fromSession = workingLoginFrom(session);
  const login =
    fromSession ??
    (state.store && state.register
      ? { user: state.user, store: state.store, register: state.register, systemBehavior: state.systemBehavior }
      : null);
  if (login) {
    writeLockSnapshot(core.session, { session: session ?? standbySession(login, now()), login: { ...login, user: null } });
  }
  state.logout();
  navigateToLogin();
  core.authApi.lockPosSession().catch(() => undefined);
}
