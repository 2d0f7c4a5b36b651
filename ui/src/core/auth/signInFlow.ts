import { createStore, type StoreApi } from 'zustand/vanilla';
import { ApiConnectionError, ApiHttpError, ApiTimeoutError } from '../api/errors';
import { checkHealth } from '../api/health';
import type { ClientCore } from '../clientCore';
import type { DeviceIdentity } from '../host';
import { decideBranch, type Branch, type BranchSummary, type Register, type RegisterSummary } from '../registers/records';
import type { Credentials } from './authApi';
import { takeLockSnapshot } from './lockSnapshot';
import { recheckOfflineSignIn, signInWithPin, type PinAttempt, type PinSignInDeps } from './offlinePin/pinSignIn';
import { workingLoginFrom, type PosSession, type WorkingLogin } from './sessionRecord';
import { describeLoginFailure, describePinFailure, type Notice } from './signInMessages';
import { SESSION_RESUME_TIMEOUT_MS } from './authApi';

export type SignInStep = 'bootstrapping' | 'credentials' | 'branch' | 'register' | 'pin';

export interface SignInState {
  step: SignInStep;
  busy: boolean;
  apiOnline: boolean | null;
  identity: DeviceIdentity | null;
  session: PosSession | null;
  // The place the PIN screen opens: branch and register (and who worked there last).
  login: WorkingLogin | null;
  branches: Branch[];
  branchMeta: BranchSummary | null;
  branchesLoading: boolean;
  branch: Branch | null;
  registers: Register[];
  registerMeta: RegisterSummary | null;
  registersLoading: boolean;
  // Bumped when the PIN screen must forget the digits typed.
  pinResetAt: number;
}

export type SignInFlow = StoreApi<SignInState> & ReturnType<typeof flowActions> & {
  // What the screens around the flow act on: notices to show, where to go next.
  listen: (listener: (event: SignInEvent) => void) => () => void;
};

export type SignInEvent =
  | { type: 'notice'; notice: Notice }
  // An employee is signed in: go to the landing screen.
  | { type: 'signed-in'; login: WorkingLogin }
  // A till opened offline whose PIN the backend has since refused: lock it.
  | { type: 'revoked' };

export interface SignInFlowDeps {
  core: ClientCore;
}

const RESUME_INTERVAL_MS = 15_000;
const OFFLINE_RECHECK_MS = 30_000;

const initialState = (): SignInState => ({
  step: 'bootstrapping',
  busy: false,
  apiOnline: null,
  identity: null,
  session: null,
  login: null,
  branches: [],
  branchMeta: null,
  branchesLoading: false,
  branch: null,
  registers: [],
  registerMeta: null,
  registersLoading: false,
  pinResetAt: 0,
});

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new ApiTimeoutError('API connection timeout')), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

function messageOr(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

// The sign-in screen's steps and what moves the till between them. Screens render the state and
// call the actions; all backend talk and storage lives here.
export function createSignInFlow(deps: SignInFlowDeps): SignInFlow {
  const store = createStore<SignInState>()(initialState);
  const listeners = new Set<(event: SignInEvent) => void>();
  const emit = (event: SignInEvent) => listeners.forEach((listener) => listener(event));
  const listen = (listener: (event: SignInEvent) => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  return Object.assign(store, flowActions(store, deps.core, emit), { listen });
}

function flowActions(store: StoreApi<SignInState>, core: ClientCore, emit: (event: SignInEvent) => void) {
  const notify = (notice: Notice) => emit({ type: 'notice', notice });
  const set = (patch: Partial<SignInState>) => store.setState(patch);
  const get = () => store.getState();
  let resumeTimer: ReturnType<typeof setInterval> | null = null;
  let registerSeq = 0;
  let stopRecheck: (() => void) | null = null;

  const pinDeps = (): PinSignInDeps => ({
    online: (attempt) => core.authApi.authenticatePin(attempt),
    backendReachable: () => core.isOnline() && get().apiOnline !== false,
    proofs: core.pinProofs,
    deviceKey: core.deviceKey,
    loginFor: workingLoginFrom,
  });

  const goToPin = (login: WorkingLogin, session: PosSession | null) => {
    core.auth.getState().setLastSelection({ lastStoreId: login.store.id, lastRegisterId: login.register.id });
    set({ step: 'pin', login, session: session ?? get().session, branch: login.store });
    startResumeLoop();
  };

  const toCredentials = () => {
    stopResumeLoop();
    set({ ...initialState(), step: 'credentials', identity: get().identity, apiOnline: get().apiOnline });
  };

  const signOutLocally = async () => {
    core.local.remove('gardenbook:pos-session');
    await core.vault.clear().catch(() => undefined);
    await core.pinProofs.clear().catch(() => undefined);
    core.auth.getState().logout();
    toCredentials();
  };

  const resumeOnce = async () => {
    try {
      const session = await withTimeout(core.authApi.resumePosSession(), SESSION_RESUME_TIMEOUT_MS);
      set({ apiOnline: true, session });
      const login = workingLoginFrom(session);
      if (login) {
        if (get().step === 'pin') set({ login: { ...login, user: get().login?.user ?? null } });
      } else if (get().step !== 'pin' && get().step !== 'bootstrapping') {
        set({ login: null });
      }
    } catch (error) {
      if (error instanceof ApiConnectionError || (error instanceof ApiHttpError && error.status >= 500)) {
        set({ apiOnline: false });
      } else if (error instanceof ApiHttpError && [401, 403, 404].includes(error.status)) {
        await signOutLocally();
      }
    }
  };

  const startResumeLoop = () => {
    if (resumeTimer === null) {
      resumeTimer = setInterval(() => void resumeOnce(), RESUME_INTERVAL_MS);
    }
  };
  const stopResumeLoop = () => {
    if (resumeTimer !== null) {
      clearInterval(resumeTimer);
      resumeTimer = null;
    }
  };

  const applyBranchDecision = async (access: { branches: Branch[]; meta: BranchSummary }) => {
    const decision = decideBranch(access);
    set({ branches: access.branches, branchMeta: access.meta });
    if (decision.kind === 'unavailable') {
      await core.authApi.logoutPosSession().catch(() => undefined);
      toCredentials();
      notify(
        decision.reason === 'no_branch_access'
          ? { tone: 'error', title: 'Нет доступа к активным филиалам', description: 'Назначьте сотруднику доступ к активному филиалу в Back Office.', durationMs: 6000 }
          : { tone: 'error', title: 'Нет активного филиала', description: 'Создайте или активируйте филиал в Back Office, затем войдите снова.', durationMs: 6000 },
      );
      return;
    }
    if (decision.kind === 'single') {
      await actions.chooseBranch(decision.branch);
      return;
    }
    set({ step: 'branch' });
  };

  const fetchBranchesAndDecide = async () => {
    set({ branchesLoading: true, step: get().step === 'bootstrapping' ? 'branch' : get().step });
    try {
      await applyBranchDecision(await core.registersApi.getPosBranchAccess());
    } finally {
      set({ branchesLoading: false });
    }
  };

  const readRegisters = async (branch: Branch) => {
    const seq = ++registerSeq;
    set({ registersLoading: true });
    try {
      const availability = await core.registersApi.getFreeRegisterAvailability(branch.id);
      if (seq !== registerSeq) return null;
      set({ registers: availability.registers, registerMeta: availability.meta });
      return availability;
    } finally {
      if (seq === registerSeq) set({ registersLoading: false });
    }
  };

  const withBusy = async <T>(work: () => Promise<T>): Promise<T | undefined> => {
    if (get().busy) return undefined;
    set({ busy: true });
    try {
      return await work();
    } finally {
      set({ busy: false });
    }
  };

  const claimNow = async (registerId: string) => {
    const branch = get().branch;
    try {
      const session = await core.registersApi.claimRegister(registerId);
      let login = workingLoginFrom(session);
      const register = get().registers.find((entry) => entry.id === registerId);
      if (!login && branch && register) {
        login = {
          user: session.user,
          store: branch,
          register: { id: register.id, name: register.name, code: register.code, storeId: register.storeId, photoUrl: register.photoUrl, logoUrl: register.logoUrl },
          systemBehavior: session.systemBehavior,
        };
      }
      if (!login) {
        throw new Error('Касса уже занята или недоступна.');
      }
      core.auth.getState().setLastSelection({ lastUserId: '' });
      goToPin({ ...login, user: null }, session);
      notify({ tone: 'success', title: 'Касса закреплена', description: 'Введите PIN сотрудника для начала работы.' });
    } catch (error) {
      notify({ tone: 'error', title: 'Не удалось открыть кассу', description: messageOr(error, 'Касса уже занята или недоступна.') });
      if (branch) {
        await readRegisters(branch).catch(() => set({ registers: [] }));
      }
    }
  };

  const actions = {
    async start() {
      // 1. A lock snapshot or the mirror of a stored session opens the PIN screen at once.
      const snapshot = takeLockSnapshot(core.session);
      const mirrored = core.vault.readMirror();
      const early = snapshot?.login ?? workingLoginFrom(mirrored?.session);
      if (early) {
        goToPin({ ...early, user: null }, snapshot?.session ?? mirrored?.session ?? null);
      } else {
        set({ step: 'bootstrapping' });
      }

      // 2. Who this device is, and whether the backend answers.
      core
        .deviceIdentity()
        .then((identity) => set({ identity }))
        .catch((error: unknown) =>
          notify({ tone: 'error', title: 'Не удалось определить кассу', description: messageOr(error, 'Перезапустите Verbix POS.') }),
        );
      void checkHealth(core.baseUrl(), { host: core.host }, { path: '/health', attempts: 1 }).then((healthy) =>
        set({ apiOnline: healthy }),
      );

      // 3. The stored session (sealed by the host on the desktop).
      let storedLogin: WorkingLogin | null = null;
      if (!early) {
        const stored = await core.vault.read().catch(() => null);
        storedLogin = workingLoginFrom(stored?.session);
        if (storedLogin) {
          goToPin({ ...storedLogin, user: null }, stored?.session ?? null);
        } else if (!stored) {
          const cached = await core.pinProofs.lastLogin().catch(() => null);
          if (cached && (await core.vault.currentToken())) {
            storedLogin = cached;
            goToPin({ ...cached, user: null }, null);
          }
        }
      }
      if (!(await core.vault.currentToken())) {
        toCredentials();
        return;
      }

      // 4. Ask the backend about the session.
      try {
        const session = await withTimeout(core.authApi.resumePosSession(), SESSION_RESUME_TIMEOUT_MS);
        set({ apiOnline: true, session });
        const login = workingLoginFrom(session);
        if (login) {
          goToPin({ ...login, user: null }, session);
        } else {
          set({ login: null, branch: null, registers: [], registerMeta: null });
          await fetchBranchesAndDecide();
        }
      } catch (error) {
        // 5. The backend is away: the PIN screen works from what is stored. A refusal starts over.
        const refused = error instanceof ApiHttpError && [401, 403, 404].includes(error.status);
        if (!refused) {
          set({ apiOnline: false });
          if (early || storedLogin) return;
        }
        await signOutLocally();
      }
    },

    async submitCredentials(credentials: Credentials) {
      const identity = get().identity;
      if (!identity) return;
      await withBusy(async () => {
        try {
          const session = await core.authApi.login(credentials, identity);
          await core.pinProofs.clear().catch(() => undefined);
          set({ session, apiOnline: true });
          core.auth.getState().setLastSelection({ lastUserId: '' });
          const login = workingLoginFrom(session);
          if (login) {
            goToPin({ ...login, user: null }, session);
            return;
          }
          await fetchBranchesAndDecide();
        } catch (error) {
          notify(describeLoginFailure(error));
        }
      });
    },

    async refreshBranches() {
      await withBusy(async () => {
        set({ branchesLoading: true });
        try {
          const access = await core.registersApi.getPosBranchAccess();
          if (decideBranch(access).kind !== 'choose') {
            await applyBranchDecision(access);
            return;
          }
          set({ branches: access.branches, branchMeta: access.meta });
          notify(
            access.branches.length > 0
              ? { tone: 'success', title: 'Филиалы обновлены', description: 'Найдено филиалов: ' + access.branches.length }
              : { tone: 'success', title: 'Филиалы обновлены', description: 'Доступных филиалов пока нет.' },
          );
        } catch (error) {
          notify({ tone: 'error', title: 'Не удалось обновить филиалы', description: messageOr(error, 'Проверьте подключение к API.') });
        } finally {
          set({ branchesLoading: false });
        }
      });
    },

    async chooseBranch(branch: Branch) {
      set({ branch, registers: [], registerMeta: null, step: 'register' });
      try {
        const availability = await readRegisters(branch);
        const { lastRegisterId, lastStoreId } = core.auth.getState();
        if (
          availability &&
          availability.registers.length === 0 &&
          availability.meta.reason === 'all_occupied' &&
          lastRegisterId &&
          lastStoreId === branch.id
        ) {
          // This device's own register shows as occupied by this device: take it back.
          await claimNow(lastRegisterId);
        }
      } catch (error) {
        notify({ tone: 'error', title: 'Не удалось получить кассы', description: messageOr(error, 'Проверьте подключение к API.') });
      }
    },

    async refreshRegisters() {
      const branch = get().branch;
      if (!branch) return;
      try {
        const availability = await readRegisters(branch);
        if (!availability) return;
        notify({
          tone: 'success',
          title: 'Кассы обновлены',
          description: availability.registers.length > 0 ? 'Свободных касс: ' + availability.registers.length : 'Свободных касс пока нет.',
        });
      } catch (error) {
        notify({ tone: 'error', title: 'Не удалось обновить кассы', description: messageOr(error, 'Проверьте подключение к API.') });
      }
    },

    lastRegisterId: () => core.auth.getState().lastRegisterId,

    canRestoreMyRegister(): boolean {
      const { lastRegisterId, lastStoreId } = core.auth.getState();
      return get().registerMeta?.reason === 'all_occupied' && lastRegisterId !== '' && lastStoreId === get().branch?.id;
    },

    claim: (registerId: string) => withBusy(() => claimNow(registerId)),

    async backFromBranch() {
      set({ step: 'credentials' });
    },

    async backFromRegister() {
      if (get().branches.length > 1) {
        set({ step: 'branch' });
        return;
      }
      await core.authApi.logoutPosSession().catch(() => undefined);
      await signOutLocally();
    },

    async submitPin(pin: string) {
      if (!/^\d{4}$/.test(pin)) {
        notify({ tone: 'error', title: 'PIN', description: 'PIN код состоит ровно из 4 цифр.' });
        return;
      }
      await withBusy(async () => {
        const { login, session } = get();
        const store = login?.store ?? session?.branch ?? null;
        const register = login?.register ?? session?.register ?? null;
        if (!store || !register) {
          notify({ tone: 'error', title: 'Касса не выбрана', description: 'Сначала выберите филиал и кассу, затем введите PIN.' });
          set({ pinResetAt: Date.now() });
          if (store) await actions.chooseBranch(store);
          else if (session) await fetchBranchesAndDecide();
          else toCredentials();
          return;
        }
        const auth = core.auth.getState();
        const attempt: PinAttempt = {
          pin,
          preferredUserId: login?.user?.id || session?.user?.id || auth.lastUserId || null,
          registerId: register.id,
          branchId: store.id,
        };
        try {
          const result = await signInWithPin(pinDeps(), attempt);
          let opened: WorkingLogin;
          if (result.source === 'online') {
            const fromSession = workingLoginFrom(result.session);
            opened = fromSession ?? { user: result.session.user, store, register, systemBehavior: result.session.systemBehavior };
            opened = { ...opened, user: result.session.user };
            set({ session: result.session, apiOnline: true });
          } else {
            opened = result.login;
            watchOfflineSignIn(attempt);
          }
          core.auth.getState().setSession(opened);
          set({ pinResetAt: Date.now(), login: opened });
          stopResumeLoop();
          emit({ type: 'signed-in', login: opened });
        } catch (error) {
          const failure = describePinFailure(error);
          set({ pinResetAt: Date.now() });
          if (failure.notice) notify(failure.notice);
          if (failure.action === 'sign-out') {
            await signOutLocally();
          } else if (failure.action === 'choose-place') {
            if (store) await actions.chooseBranch(store);
            else await fetchBranchesAndDecide();
          }
        }
      });
    },

    // "Выйти" on the PIN screen: releases the register and forgets the device session.
    async reset() {
      await withBusy(async () => {
        await core.authApi.logoutPosSession().catch(() => undefined);
        core.auth.getState().setLastSelection({ lastUserId: '' });
        await signOutLocally();
        notify({ tone: 'success', title: 'Сессия очищена', description: 'Введите ID организации, логин и пароль заново.' });
      });
    },

    async refreshBranding() {
      const register = get().login?.register;
      if (!register || get().step !== 'pin') return;
      try {
        const branding = await core.authApi.getRegisterBranding();
        const current = get().login;
        if (branding.id !== register.id || !current) return;
        const stamp = (url: string) => (/^https?:/i.test(url) ? url + (url.includes('?') ? '&' : '?') + 'fdv=' + Date.now() : url);
        set({ login: { ...current, register: { ...current.register, photoUrl: stamp(branding.photoUrl), logoUrl: stamp(branding.logoUrl) } } });
      } catch {
        // keep what is shown
      }
    },

    // The sign-in screen left: its polling stops; a pending offline re-check goes on.
    stopPolling() {
      stopResumeLoop();
    },
  };

  // A till opened from a proof keeps asking the backend; a revoked PIN locks it again.
  function watchOfflineSignIn(attempt: PinAttempt) {
    stopRecheck?.();
    let last = 0;
    let running = false;
    const unsubscribe = core.health.subscribe((healthy) => {
      const now = Date.now();
      if (!healthy || running || now - last < OFFLINE_RECHECK_MS) return;
      last = now;
      running = true;
      void recheckOfflineSignIn(pinDeps(), attempt)
        .then(({ outcome }) => {
          if (outcome === 'revoked' || outcome === 'confirmed') {
            stopRecheck?.();
            stopRecheck = null;
          }
          if (outcome === 'revoked') {
            emit({ type: 'revoked' });
          }
        })
        .finally(() => {
          running = false;
        });
    });
    stopRecheck = () => {
      unsubscribe();
    };
  }

  return actions;
}
