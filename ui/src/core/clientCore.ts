import { createRequest, type RequestFn } from './api/request';
import { createHealthMonitor, type HealthMonitor } from './api/health';
import { resolveMediaUrl } from './api/media';
import { createApprovalApi, type ApprovalApi } from './approval/approvalGate';
import { createApprovalHolder, type ApprovalHolder } from './approval/approvalHolder';
import { createAuthApi, type AuthApi } from './auth/authApi';
import { createAuthStore, type AuthStore } from './auth/authStore';
import { browserTraits, getDeviceIdentity } from './auth/deviceIdentity';
import { browserDatabaseKey, sealedSessionKey, type DeviceKeySource } from './auth/offlinePin/deviceSecret';
import { createPinProofStore, databaseOfflineRecord, hostOfflineRecord, type PinProofStore } from './auth/offlinePin/proofStore';
import { createSessionVault, type SessionVault } from './auth/sessionVault';
import type { DeviceIdentity, HostAdapter } from './host';
import { createRegistersApi, type RegistersApi } from './registers/registersApi';
import { normalizeApiBase, resolveProductionBase } from './settings/apiBase';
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
  deviceIdentity(): Promise<DeviceIdentity>;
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
  browserTraits?: () => ReturnType<typeof browserTraits>;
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
  const transport = env.fetch ? { fetch: env.fetch } : {};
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

  return {
    host: env.host,
    productionBase,
    settings,
    auth: createAuthStore(local),
    vault,
    request,
    health,
    authApi: createAuthApi({ request, vault, media }),
    registersApi: createRegistersApi({ request, vault, media }),
    approvalApi: createApprovalApi(request),
    approval,
    pinProofs: createPinProofStore(env.host ? hostOfflineRecord(env.host) : databaseOfflineRecord(database)),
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
    baseUrl,
    media,
  };
}
