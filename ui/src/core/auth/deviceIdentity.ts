import type { DeviceIdentity, HostAdapter } from '../host';
import type { KeyValueStore, SafeStorage } from '../storage/keyValue';

export const DEVICE_IDENTITY_KEY = 'gardenbook:device-identity';
export const BROWSER_APP_VERSION = 'pwa-2026.08.19.1';

export interface BrowserTraits {
  coarsePointer: boolean;
  maxTouchPoints: number;
  screenWidth: number;
  screenHeight: number;
  standalone: boolean;
  userAgent: string;
  platform: string;
}

export function browserTraits(scope: Window = window): BrowserTraits {
  return {
    coarsePointer: scope.matchMedia?.('(pointer: coarse)').matches ?? false,
    maxTouchPoints: scope.navigator.maxTouchPoints ?? 0,
    screenWidth: scope.screen?.width ?? 0,
    screenHeight: scope.screen?.height ?? 0,
    standalone: scope.matchMedia?.('(display-mode: standalone)').matches ?? false,
    userAgent: scope.navigator.userAgent,
    platform: scope.navigator.platform,
  };
}

// What a browser till says about itself at sign-in; the key is made once and kept.
export function describeBrowser(deviceKey: string, traits: BrowserTraits): DeviceIdentity {
  const touch = traits.coarsePointer || traits.maxTouchPoints > 0;
  const smaller = Math.min(traits.screenWidth, traits.screenHeight);
  const deviceType = touch ? (smaller >= 700 ? 'tablet' : 'mobile') : 'desktop';
  const label = deviceType === 'mobile' ? 'Телефон' : deviceType === 'tablet' ? 'Планшет' : 'Браузер';
  const ios = /iPhone|iPad|iPod/.test(traits.userAgent) || (traits.platform === 'MacIntel' && traits.maxTouchPoints > 1);
  const osName = ios ? 'iOS' : /Android/.test(traits.userAgent) ? 'Android' : traits.platform || 'Browser';
  return {
    deviceKey,
    deviceName: `VERBIX POS · ${label}${traits.standalone ? ' · PWA' : ''}`,
    platform: 'browser',
    deviceType,
    osName,
    appVersion: BROWSER_APP_VERSION,
  };
}

export interface IdentityDeps {
  host: Pick<HostAdapter, 'getDeviceIdentity'> | null;
  database: KeyValueStore;
  local: SafeStorage;
  session: SafeStorage;
  traits: () => BrowserTraits;
  newKey: () => string;
}

export async function getDeviceIdentity(deps: IdentityDeps): Promise<DeviceIdentity> {
  if (deps.host) {
    return deps.host.getDeviceIdentity();
  }
  const keyOf = (value: unknown) =>
    typeof value === 'object' && value !== null && typeof (value as { deviceKey?: unknown }).deviceKey === 'string'
      ? (value as { deviceKey: string }).deviceKey
      : '';
  let key = keyOf(await deps.database.get(DEVICE_IDENTITY_KEY).catch(() => null));
  key ||= keyOf(deps.local.readJson(DEVICE_IDENTITY_KEY)) || keyOf(deps.session.readJson(DEVICE_IDENTITY_KEY + ':session'));
  key ||= deps.newKey();
  const identity = describeBrowser(key, deps.traits());
  await deps.database.set(DEVICE_IDENTITY_KEY, identity).catch(() => undefined);
  deps.local.writeJson(DEVICE_IDENTITY_KEY, identity);
  deps.session.writeJson(DEVICE_IDENTITY_KEY + ':session', identity);
  return identity;
}
