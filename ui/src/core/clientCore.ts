import { createRequest, type RequestFn } from './api/request';
import { createHealthMonitor, type HealthMonitor } from './api/health';
import { resolveMediaUrl } from './api/media';
import { createApprovalApi, type ApprovalApi } from './approval/approvalGate';
import { createApprovalHolder, type ApprovalHolder } from './approval/approvalHolder';
import { needsOnlineApproval } from './approval/onlineOnlyActions';
import { createAuthApi, type AuthApi } from './auth/authApi';
import { createAuthStore, type AuthStore } from './auth/authStore';
import { browserTraits, getDeviceIdentity } from './auth/deviceIdentity';
import { browserDatabaseKey, sealedSessionKey, type DeviceKeySource } from './auth/offlinePin/deviceSecret';
import { createPinProofStore, databaseOfflineRecord, hostOfflineRecord, type PinProofStore } from './auth/offlinePin/proofStore';
import { createSessionVault, type SessionVault } from './auth/sessionVault';
import type { DeviceIdentity, HostAdapter } from './host';
import { createRegistersApi, type RegistersApi } from './registers/registersApi';
import { isLoopbackBase, normalizeApiBase, resolveProductionBase } from './settings/apiBase';
import { createDataService, type DataService } from './data/dataService';
import { createReachability, type Reachability } from './data/reachability';
import { createCacheRefresher, createShopData, type ShopContext, type ShopData } from './data/shopData';
import { createOfflineStore, type OfflineStore } from './offline/offlineStore';
import { followSessionScope } from './offline/scope';
import { realtimeClientId } from './realtime/clientIdentity';
import { createFlusher } from './sync/flush';
import { createActionSender } from './sync/queueActions';
import { createSyncEngine, type SyncEngine } from './sync/syncEngine';
import { createSyncStatusStore, type SyncStatusStore } from './sync/syncStatusStore';
import { createSellingServices, type SellingServices } from './selling/services';
import { createSettingsStore, type SettingsStore } from './settings/settingsStore';
import { indexedDbStore, memoryStore, safeStorage, type KeyValueStore, type SafeStorage } from './storage/keyValue';

// Everything the screens share that is not a widget, made once per page.
export interface ClientCore {
  host: HostAdapter | null;
  productionBase: string;
  settings: SettingsStore;
  auth: AuthStore;
  vault: SessionVault;
  request: RequestFn;
  health: HealthMonitor;
  authApi: AuthApi;
  registersApi: RegistersApi;
  approvalApi: ApprovalApi;
  approval: ApprovalHolder;
  pinProofs: PinProofStore;
  deviceKey: DeviceKeySource;
  local: SafeStorage;
  session: SafeStorage;
  // The offline copy, the queue and the sync around them.
  offline: OfflineStore;
  syncStatus: SyncStatusStore;
  reach: Reachability;
  data: DataService;
  shop: ShopData;
  sync: SyncEngine;
  // The selling screens' calls and window stores (the open receipt, its price list...).
  selling: SellingServices;
  // This installation's id in realtime and in the bodies it sends (its own changes come back).
  clientId: string;
  deviceIdentity(): Promise<DeviceIdentity>;
  // False only when the backend cannot be reached for want of a network.
  isOnline(): boolean;
  baseUrl(): string;
  media(address: unknown): string;
}

export interface ClientCoreEnv {
  host: HostAdapter | null;
  // The build's API base (VITE_VERBIX_API_BASE), empty when not set.
  configuredBase?: string | undefined;
  retiredHosts?: readonly string[];
  pageOrigin: string;
  pageProtocol: string;
  localStorage: Storage | null;
  sessionStorage: Storage | null;
  database?: KeyValueStore;
  fetch?: typeof fetch;
  // Where window events go and come from ("online", "gardenbook:sync-now"); null in tests.
  events?: EventTarget | null;
  browserOnline?: () => boolean;
  browserTraits?: () => ReturnType<typeof browserTraits>;
  // The browser's own idea of being online (navigator.onLine).
  networkUp?: () => boolean;
}

export function createClientCore(env: ClientCoreEnv): ClientCore {
  const productionBase = resolveProductionBase({
    configured: env.configuredBase,
    runtime: env.host ? 'desktop' : 'browser',
    pageOrigin: env.pageOrigin,
  });
  const retiredHosts = env.retiredHosts ?? [];
  const local = safeStorage(env.localStorage);
  const session = safeStorage(env.sessionStorage);
  const database = env.database ?? (typeof indexedDB === 'undefined' ? memoryStore() : indexedDbStore());
  const settings = createSettingsStore({ productionBase, retiredHosts, storage: env.localStorage });
  settings.getState().forceProductionBackend();

  const baseUrl = () => settings.getState().apiBaseUrl;
  const media = (address: unknown) => resolveMediaUrl(baseUrl(), address, env.pageProtocol);
  const vault = createSessionVault({ host: env.host, database, local });
  const approval = createApprovalHolder();
  const networkUp = env.networkUp ?? (() => typeof navigator === 'undefined' || navigator.onLine !== false);
  // A backend on this machine answers with the network down (the desktop till's own backend; the
  // browser reports "offline" whenever the machine has no outside link).
  const isOnline = () => networkUp() || isLoopbackBase(baseUrl());
  const transport = { ...(env.fetch ? { fetch: env.fetch } : {}), isOnline };
  const request = createRequest({
    baseUrl,
    normalizeBase: (base) => normalizeApiBase(base, { productionBase, retiredHosts }),
    host: env.host,
    currentToken: () => vault.currentToken(),
    requestApproval: (demand) => approval.request(demand),
    transport,
  });
  const health = createHealthMonitor({ host: env.host, transport });
  health.configure(baseUrl());

  const auth = createAuthStore(local);
  const events = env.events ?? null;
  const syncStatus = createSyncStatusStore({ local, events });
  const offline = createOfflineStore({
    host: env.host ? hostOfflineRecord(env.host) : null,
    database: databaseOfflineRecord(database),
    local,
    onStorageError: (message) => syncStatus.getState().setStorageError(message),
    backendUrl: baseUrl,
  });
  followSessionScope({ session: auth, organizationId: async () => (await vault.read())?.session.organization.id ?? '', store: offline });
  const loopback = isLoopbackBase(baseUrl());
  const reach = createReachability({
    loopback,
    now: () => Date.now(),
    browserOnline: env.browserOnline ?? networkUp,
    report: (status) => settings.getState().setApiStatus(status),
  });
  let sync: SyncEngine | null = null;
  const data = createDataService({
    store: offline,
    reach,
    status: syncStatus,
    runtime: env.host ? 'desktop' : 'browser',
    offlineModeEnabled: () => auth.getState().systemBehavior.pwaOfflineModeEnabled,
    scheduleFlush: (delay) => sync?.scheduleFlush(delay),
    needsApproval: (action) => needsOnlineApproval(action, auth.getState().user?.adminApprovalPermissions),
  });
  const shop = createShopData(data, request, loopback, baseUrl);
  const clientId = realtimeClientId(local);
  const shopContext = (): ShopContext | null => {
    const state = auth.getState();
    if (!state.store || !state.register) return null;
    return { branchId: state.store.id, registerId: state.register.id, userId: state.user?.id ?? '', sourceClientId: clientId };
  };
  const refresher = createCacheRefresher(data, shop, shopContext);
  const flusher = createFlusher({
    store: offline,
    reach,
    status: syncStatus,
    send: createActionSender(request),
    refreshAll: () => refresher.refreshAll(),
    refreshTouched: (actions) => refresher.refreshTouched(actions),
  });
  sync = createSyncEngine({ flusher, store: offline, status: syncStatus, reach, request, refreshAll: () => refresher.refreshAll(), events });
  const authApi = createAuthApi({ request, vault, media });
  const selling = createSellingServices({
    request,
    data,
    local,
    currentToken: () => vault.currentToken(),
    refreshSession: () => authApi.resumePosSession(),
    branchId: () => auth.getState().store?.id ?? '',
  });

  return {
    host: env.host,
    productionBase,
    settings,
    auth,
    vault,
    request,
    health,
    authApi,
    registersApi: createRegistersApi({ request, vault, media }),
    approvalApi: createApprovalApi(request),
    approval,
    // The proofs live in the same record as the copy, so they go through the same store.
    pinProofs: createPinProofStore(offline.asRecordIO()),
    offline,
    syncStatus,
    reach,
    data,
    shop,
    sync,
    selling,
    clientId,
    deviceKey: env.host ? sealedSessionKey(vault) : browserDatabaseKey(database),
    local,
    session,
    deviceIdentity: () =>
      getDeviceIdentity({
        host: env.host,
        database,
        local,
        session,
        traits: env.browserTraits ?? (() => browserTraits()),
        newKey: () => crypto.randomUUID(),
      }),
    isOnline,
    baseUrl,
    media,
  };
}
