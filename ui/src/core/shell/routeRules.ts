import { hasCapability, type Capability, type CapabilityHolder } from '../../domain/access/capabilities';

// Which screens exist, who may open them and where a signed-in employee lands.

export interface RouteEntry {
  path: string;
  capability: Capability;
  label: string;
}

// In this order: the order decides the landing screen and the navigation.
export const ROUTE_TABLE: readonly RouteEntry[] = [
  { path: '/dashboard', capability: 'canOpenDashboard', label: 'Дашборд' },
  { path: '/sales', capability: 'canOpenSales', label: 'Продажа' },
  { path: '/orders', capability: 'canOpenOrders', label: 'Заказы' },
  { path: '/create-order', capability: 'canCreateOrder', label: 'Новый заказ' },
  { path: '/bouquet-builder', capability: 'canOpenBouquetBuilder', label: 'Сборка букета' },
  { path: '/ready-bouquets', capability: 'canOpenReadyBouquets', label: 'Витрина' },
  { path: '/telegram-requests', capability: 'canOpenTelegramRequests', label: 'ТГ заказы' },
  { path: '/customers', capability: 'canOpenCustomers', label: 'Клиенты' },
  { path: '/shift', capability: 'canOpenShift', label: 'Смена' },
  { path: '/settings', capability: 'canOpenSettings', label: 'Настройки' },
];

// The order editor is reached from other screens, not from the navigation.
const WITHOUT_NAV_ITEM = new Set(['/create-order']);
export const MOBILE_ROUTES: ReadonlySet<string> = new Set(['/attendance', '/sales', '/bouquet-builder', '/telegram-requests', '/customers', '/shift', '/settings']);
export const BOTTOM_BAR_TARGETS: ReadonlySet<string> = new Set(['/dashboard', '/sales', '/orders', '/warehouse', '/settings']);
const DESKTOP_WORK_ORDER = ['/sales', '/bouquet-builder', '/orders', '/create-order'];

export const ATTENDANCE = '/attendance';
export const LOGIN = '/login';

// The rules take the set of screens this build has, so a screen that has not arrived yet is
// neither a landing target nor a navigation item.
export interface ShellRules {
  available: ReadonlySet<string>;
  // Where a user without any permitted screen lands while "/attendance" is not built.
  fallback: string;
}

const entryFor = (path: string) => ROUTE_TABLE.find((entry) => entry.path === path);

function allowed(user: CapabilityHolder, path: string, rules: ShellRules): boolean {
  const entry = entryFor(path);
  return !!entry && rules.available.has(path) && hasCapability(user, entry.capability);
}

const attendance = (rules: ShellRules) => (rules.available.has(ATTENDANCE) ? ATTENDANCE : rules.fallback);

export function landingRoute(user: CapabilityHolder | null, rules: ShellRules): string {
  if (!user) return LOGIN;
  const work = DESKTOP_WORK_ORDER.find((path) => allowed(user, path, rules));
  if (work) return work;
  return ROUTE_TABLE.find((entry) => allowed(user, entry.path, rules))?.path ?? attendance(rules);
}

export function mobileLandingRoute(user: CapabilityHolder | null, rules: ShellRules): string {
  if (!user) return LOGIN;
  return ROUTE_TABLE.find((entry) => MOBILE_ROUTES.has(entry.path) && allowed(user, entry.path, rules))?.path ?? attendance(rules);
}

export function hasWorkRoute(user: CapabilityHolder | null): boolean {
  return hasCapability(user, 'canOpenSales') || hasCapability(user, 'canOpenBouquetBuilder') || hasCapability(user, 'canCreateOrder');
}

export function hasAnyRoute(user: CapabilityHolder | null): boolean {
  return ROUTE_TABLE.some((entry) => hasCapability(user, entry.capability));
}

export function routeMatches(path: string, target: string): boolean {
  if (target === '/dashboard') return path === '/dashboard' || path === '/';
  return path === target || path.startsWith(target + '/');
}

// The route-table entry of a path, trying the longest paths first.
export function entryOf(path: string): RouteEntry | undefined {
  return [...ROUTE_TABLE].sort((a, b) => b.path.length - a.path.length).find((entry) => entry.path !== '/dashboard' ? routeMatches(path, entry.path) : path === '/dashboard');
}

export interface Device {
  mobile: boolean;
  phoneBrowser: boolean;
}

// Runs on every route change inside the layout.
export function layoutRedirect(path: string, user: CapabilityHolder | null, device: Device, rules: ShellRules): string | null {
  if (path === '/home') return landingRoute(user, rules);
  const entry = entryOf(path);
  if (!entry || !user) return null;
  const refused = !hasCapability(user, entry.capability);
  const outsidePhoneSet = device.phoneBrowser && !MOBILE_ROUTES.has(entry.path);
  if (!refused && !outsidePhoneSet) return null;
  if (device.mobile) return mobileLandingRoute(user, rules);
  if (device.phoneBrowser) {
    return navigationItems(user, { ...device, phoneBrowser: true }, rules)[0]?.path ?? attendance(rules);
  }
  return ROUTE_TABLE.find((candidate) => allowed(user, candidate.path, rules))?.path ?? attendance(rules);
}

export function navigationItems(user: CapabilityHolder | null, device: Pick<Device, 'phoneBrowser'>, rules: ShellRules): RouteEntry[] {
  if (!user) return [];
  return ROUTE_TABLE.filter(
    (entry) =>
      !WITHOUT_NAV_ITEM.has(entry.path) &&
      allowed(user, entry.path, rules) &&
      (!device.phoneBrowser || MOBILE_ROUTES.has(entry.path)),
  );
}

export interface DeviceTraits {
  userAgent: string;
  platform: string;
  maxTouchPoints: number;
  runtime: 'desktop' | 'browser';
  narrowViewport: boolean;
}

export function detectDevice(traits: DeviceTraits): Device {
  const phoneBrowser = traits.runtime === 'browser' && traits.narrowViewport;
  const mobile =
    /Android|iPhone|iPad|iPod/i.test(traits.userAgent) ||
    (traits.platform === 'MacIntel' && traits.maxTouchPoints > 1) ||
    phoneBrowser;
  return { mobile, phoneBrowser };
}

// The bottom bar of a narrow desktop window: the permitted navigation items among its targets.
export function bottomBarItems(items: readonly RouteEntry[]): RouteEntry[] {
  return items.filter((item) => BOTTOM_BAR_TARGETS.has(item.path));
}
