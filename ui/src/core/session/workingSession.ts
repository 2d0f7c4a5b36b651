import { io } from 'socket.io-client';
import type { ClientCore } from '../clientCore';
import { workingLoginFrom } from '../auth/sessionRecord';
import { normalizeSystemBehavior } from '../auth/systemBehavior';
import { isLoopbackBase } from '../settings/apiBase';
import { createCommandPoll } from '../realtime/commandPoll';
import { cursorScopeKey, type QueryKeyName } from '../realtime/eventKeys';
import { createNewDataNotice, NEW_DATA_TEXT, NEW_DATA_TITLE } from '../realtime/newDataNotice';
import { createRealtimeService, socketRootOf, type SocketLike } from '../realtime/realtimeService';
import { createStaleMarker } from '../realtime/staleMarker';
import { refreshedLogin, sessionEnded } from './loginRefresh';
import { createSyncApi } from '../realtime/syncApi';

export type SessionNotice = { tone: 'success' | 'warning' | 'error'; title: string; description: string };

export interface WorkingSessionDeps {
  core: ClientCore;
  // Refetches shown data under these query keys.
  refetch: (keys: readonly QueryKeyName[]) => void;
  // Cancels and forgets every cached query (a remote logout).
  clearQueries(): void;
  notify(notice: SessionNotice): void;
  goToLogin(): void;
  window: Window | null;
  connect?: (url: string, options: object) => SocketLike;
}

const LOGIN_REFRESH_MS = 30_000;
const RECONNECT_NUDGE_MS = 120_000;

// The background work of a signed-in till: sending the queue, the realtime channel with its
// catch-up, the back office's commands and the periodic refresh of the working login. Started by
// the layout for a user with work to do; stopped when the user, branch or register changes.
export function startWorkingSession(deps: WorkingSessionDeps): () => void {
  const { core } = deps;
  const win = deps.window;
  const visible = () => !win || win.document.visibilityState !== 'hidden';
  const online = () => !win || win.navigator.onLine !== false;
  const auth = () => core.auth.getState();
  const loopback = isLoopbackBase(core.baseUrl());
  const api = createSyncApi(core.request, core.reach, loopback);
  const stale = createStaleMarker({ refetch: deps.refetch, pageVisible: visible });
  const newDataNotice = createNewDataNotice(() =>
    deps.notify({ tone: 'warning', title: NEW_DATA_TITLE, description: NEW_DATA_TEXT }),
  );
  const timers: ReturnType<typeof setInterval>[] = [];
  let stopped = false;

  // Signs the till out and back to sign-in: a back office "logout", or a session the backend ended.
  const release = async (description: string) => {
    deps.clearQueries();
    deps.notify({ tone: 'warning', title: 'Сессия закрыта', description });
    auth().logout();
    await core.vault.clear().catch(() => undefined);
    deps.goToLogin();
  };

  const refreshLogin = async () => {
    // A back office "logout" revokes the session before the till hears of it, and a refused
    // resume clears the token the command poll needs: so the commands are read first.
    await commands.poll();
    if (stopped || !auth().isAuthenticated) return;
    const [session, behaviour, stores] = await Promise.allSettled([
      core.authApi.resumePosSession(),
      core.authApi.getSystemBehaviorSettings(),
      core.shop.getStores(),
    ]);
    const state = auth();
    if (stopped || !state.isAuthenticated) return;
    const ended = sessionEnded(session);
    if (ended !== null) {
      await release(ended);
      return;
    }
    const login = session.status === 'fulfilled' ? workingLoginFrom(session.value) : null;
    if (!login) {
      if (behaviour.status === 'fulfilled') core.auth.setState({ systemBehavior: behaviour.value });
      return;
    }
    state.setSession(
      refreshedLogin(
        state,
        login,
        stores.status === 'fulfilled' ? stores.value : [],
        behaviour.status === 'fulfilled' ? behaviour.value : null,
      ),
    );
  };

  const applySettings = (payload: Record<string, unknown>): boolean => {
    if (payload.scope === 'system-behavior' && typeof payload.settings === 'object' && payload.settings !== null) {
      core.auth.setState({ systemBehavior: normalizeSystemBehavior(payload.settings) });
      return true;
    }
    const store = auth().store;
    if (payload.scope === 'branch' && typeof payload.allowNegativeStock === 'boolean' && store && payload.branchId === store.id) {
      core.auth.setState({ store: { ...store, allowNegativeStock: payload.allowNegativeStock } });
      return true;
    }
    return false;
  };

  const commands = createCommandPoll({
    api,
    events: win,
    handlers: {
      closeShift: () => {
        stale.mark(['shift-summary'], 'now');
        deps.notify({ tone: 'warning', title: 'Смена закрыта', description: 'Смена была закрыта из веб-панели.' });
      },
      // The back office released the register: the stored session no longer opens it.
      logout: () => release('Касса освобождена из веб-панели.'),
    },
  });

  core.sync.start();
  commands.start();

  let realtime: ReturnType<typeof createRealtimeService> | null = null;
  void core.vault.currentToken().then((token) => {
    const state = auth();
    if (stopped || !token || !state.store || !state.register) return;
    const session = core.vault.readMirror()?.session;
    const scope = cursorScopeKey({
      organizationId: session?.organization.id,
      branchId: state.store.id,
      registerId: state.register.id,
      deviceId: session?.device.id,
      clientId: core.clientId,
    });
    realtime = createRealtimeService(
      {
        api,
        status: core.syncStatus,
        clientId: core.clientId,
        connect: (url, options) => (deps.connect ?? ((target, given) => io(target, given)))(url, options),
        autoSync: () => auth().systemBehavior.autoSyncCashier,
        markStale: (keys, mode) => stale.mark(keys, mode),
        showNewDataNotice: newDataNotice,
        refreshLogin: () => void refreshLogin(),
        applySettings,
        requestSync: (options) => core.syncStatus.getState().requestSync(options),
        hasQueuedOperations: () => core.syncStatus.getState().pendingCount + core.syncStatus.getState().failedCount > 0,
        emitWindowEvent: (name) => win?.dispatchEvent(new CustomEvent(name)),
        pageVisible: visible,
        browserOnline: online,
      },
      {
        socketUrl: socketRootOf(core.baseUrl()),
        token,
        organizationId: session?.organization.id ?? '',
        branchId: state.store.id,
        registerId: state.register.id,
        userId: state.user?.id ?? '',
        deviceId: session?.device.id ?? '',
        scope,
      },
    );
    realtime.start();
  }).catch((error: unknown) => console.warn('Realtime service did not start', error));

  const nudge = () => {
    if (visible() && core.syncStatus.getState().connection === 'offline') {
      core.syncStatus.getState().requestSync({ silent: true });
      void realtime?.catchUp();
    }
  };
  const onVisibility = () => {
    if (visible()) stale.pageShown();
  };
  win?.addEventListener('online', nudge);
  win?.document.addEventListener('visibilitychange', onVisibility);
  timers.push(setInterval(() => void refreshLogin(), LOGIN_REFRESH_MS));
  timers.push(setInterval(nudge, RECONNECT_NUDGE_MS));

  return () => {
    stopped = true;
    timers.forEach((timer) => clearInterval(timer));
    win?.removeEventListener('online', nudge);
    win?.document.removeEventListener('visibilitychange', onVisibility);
    commands.stop();
    realtime?.stop();
    stale.stop();
    core.sync.stop();
  };
}
