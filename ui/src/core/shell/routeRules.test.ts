import { describe, expect, it } from 'vitest';
import { buildCapabilities, type CapabilityHolder } from '../../domain/access/capabilities';
import { bottomBarItems, detectDevice, landingRoute, layoutRedirect, mobileLandingRoute, navigationItems, ROUTE_TABLE, routeMatches } from './routeRules';

const all = { available: new Set([...ROUTE_TABLE.map((entry) => entry.path), '/attendance']), fallback: '/home' };
const cashier = (...keys: string[]): CapabilityHolder => ({
  roleKey: 'cashier',
  permissions: buildCapabilities(Object.fromEntries(keys.map((key) => [key, true])), false),
});
const owner: CapabilityHolder = { roleKey: 'owner', permissions: buildCapabilities({}, true) };
const desktop = { mobile: false, phoneBrowser: false };
const phone = { mobile: true, phoneBrowser: true };

describe('landing', () => {
  it.each([
    ['nobody', null, '/login'],
    ['a cashier with sales but without pos.enabled', cashier('pos.nav.sales'), '/attendance'],
    ['an owner with an empty permission record', owner, '/sales'],
    ['a user with only orders', cashier('pos.enabled', 'pos.nav.orders'), '/orders'],
    ['a user with only order creation', cashier('pos.enabled', 'pos.orders.create'), '/create-order'],
    ['a user with the dashboard and the shift', cashier('pos.enabled', 'pos.nav.dashboard', 'pos.nav.shift'), '/dashboard'],
  ])('on the desktop, %s lands on %s', (_name, user, path) => expect(landingRoute(user, all)).toBe(path));

  it('on a phone skips screens outside the mobile set', () => {
    expect(mobileLandingRoute(cashier('pos.enabled', 'pos.nav.dashboard', 'pos.nav.shift'), all)).toBe('/shift');
  });

  it('only lands on screens this build has, else on the fallback', () => {
    const partial = { available: new Set(['/orders']), fallback: '/home' };
    expect(landingRoute(owner, partial)).toBe('/orders');
    expect(landingRoute(cashier('pos.enabled', 'pos.nav.shift'), partial)).toBe('/home');
  });
});

describe('layout guard and navigation', () => {
  const manager = cashier('pos.enabled', 'pos.nav.dashboard', 'pos.nav.shift', 'pos.orders.create');
  it.each([
    ['a permitted screen', '/shift', desktop, null],
    ['/home', '/home', desktop, '/create-order'],
    ['a refused screen', '/sales', desktop, '/dashboard'],
    ['the dashboard in a phone browser', '/dashboard', phone, '/shift'],
    ['a path under a permitted screen', '/shift/report', desktop, null],
    ['a path that is no screen', '/warehouse', desktop, null],
  ])('%s', (_name, path, device, target) => expect(layoutRedirect(path, manager, device, all)).toBe(target));

  it('lists permitted items in table order without the order editor, fewer on a phone', () => {
    expect(navigationItems(owner, desktop, all).map((item) => item.label)).toEqual([
      'Дашборд', 'Продажа', 'Заказы', 'Сборка букета', 'Витрина', 'ТГ заказы', 'Клиенты', 'Смена', 'Настройки',
    ]);
    expect(navigationItems(owner, phone, all).map((item) => item.path)).toEqual([
      '/sales', '/bouquet-builder', '/telegram-requests', '/customers', '/shift', '/settings',
    ]);
  });

  it.each([
    ['/', '/dashboard', true],
    ['/orders/12', '/orders', true],
    ['/orders-archive', '/orders', false],
  ])('%s matches %s: %s', (path, target, expected) => expect(routeMatches(path, target)).toBe(expected));

  it.each([
    [{ userAgent: 'Mozilla/5.0 (iPhone)', platform: 'iPhone', maxTouchPoints: 5, runtime: 'browser' as const, narrowViewport: false }, true, false],
    [{ userAgent: 'Mozilla/5.0 (Macintosh)', platform: 'MacIntel', maxTouchPoints: 5, runtime: 'browser' as const, narrowViewport: false }, true, false],
    [{ userAgent: 'Mozilla/5.0 (X11; Linux)', platform: 'Linux', maxTouchPoints: 0, runtime: 'browser' as const, narrowViewport: true }, true, true],
    [{ userAgent: 'Mozilla/5.0 (X11; Linux)', platform: 'Linux', maxTouchPoints: 0, runtime: 'desktop' as const, narrowViewport: true }, false, false],
  ])('device %o is mobile %s, phone browser %s', (traits, mobile, phoneBrowser) => expect(detectDevice(traits)).toEqual({ mobile, phoneBrowser }));
});

describe('bottomBarItems', () => {
  it.each([
    ['an owner gets the four that exist', owner, ['/dashboard', '/sales', '/orders', '/settings']],
    ['a cashier only what they may open', cashier('pos.enabled', 'pos.nav.sales', 'pos.nav.shift'), ['/sales']],
  ])('%s', (_, user, expected) => {
    expect(bottomBarItems(navigationItems(user, desktop, all)).map((item) => item.path)).toEqual(expected);
  });
});
