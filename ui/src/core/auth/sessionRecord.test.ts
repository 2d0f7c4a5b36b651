import { describe, expect, it } from 'vitest';
import { approvalPermissions, deriveRole, normalizeSession, workingLoginFrom } from './sessionRecord';
import { normalizeSystemBehavior } from './systemBehavior';

describe('role and approval keys', () => {
  it.each([
    ['owner', undefined, 'owner'],
    ['ORG_ADMIN', undefined, 'admin'],
    ['admin', undefined, 'admin'],
    ['florist', undefined, 'florist'],
    ['', 'warehouse', 'warehouse'],
    ['seller', undefined, 'cashier'],
    [undefined, undefined, 'cashier'],
  ])('roleKey %j, role %j → %s', (roleKey, role, expected) => {
    expect(deriveRole(roleKey, role)).toBe(expected);
  });

  it.each([
    ['an owner never needs approval', 'owner', { 'approval.pos.sales.refund': true }, ['x'], []],
    ['"approval." keys set exactly true', 'cashier', { 'pos.enabled': true, 'approval.pos.sales.refund': true, 'approval.pos.shift.close': 'true' }, ['pos.app.close'], ['pos.sales.refund']],
    ['the listed keys when the map has no pos. keys', 'cashier', { 'approval.pos.sales.refund': true }, ['pos.app.close'], ['pos.app.close']],
  ] as const)('%s', (_name, role, map, listed, expected) => {
    expect(approvalPermissions(role, map, listed)).toEqual(expected);
  });
});

describe('session normalisation', () => {
  const base = {
    posSessionId: 'p1',
    expiresAt: '2026-12-20T00:00:00Z',
    user: { id: 5, name: 'Лола', roleKey: 'cashier', avatar_url: '/a.png', permissions: { 'pos.enabled': true, 'pos.nav.sales': true } },
    organization: { id: 1, brandName: 'Гүлзор', status: 'active' },
    branch: { id: 2, name: 'Чиланзар' },
    register: { id: 3, name: 'Касса 1', code: 'K1', logo_url: ' /l.png ' },
    device: { id: 'd', lockedAt: '' },
  };

  it('builds capabilities, resolves media and fills the register branch', () => {
    const session = normalizeSession(base, (address) => (typeof address === 'string' && address ? 'https://shop' + address : ''));
    expect(session.user).toMatchObject({ id: '5', role: 'cashier', avatarUrl: 'https://shop/a.png' });
    expect(session.user?.permissions.canOpenSales).toBe(true);
    expect(session.register).toMatchObject({ id: '3', storeId: '2', logoUrl: 'https://shop/l.png' });
    expect(workingLoginFrom(session)).toMatchObject({ store: { id: '2' }, register: { id: '3' }, user: { id: '5' } });
  });

  it.each([
    ['no register', { register: null }],
    ['an archived branch', { branch: { id: 2, status: 'archived' } }],
    ['an inactive register', { register: { id: 3, active: false } }],
    ['a blocked organisation', { organization: { status: 'blocked' } }],
  ])('gives no working login with %s', (_name, patch) => {
    expect(workingLoginFrom(normalizeSession({ ...base, ...patch }))).toBeNull();
  });

  it('a locked device has no current user', () => {
    const login = workingLoginFrom(normalizeSession({ ...base, device: { id: 'd', lockedAt: '2026-12-15T10:00:00Z' } }));
    expect(login?.user).toBeNull();
  });
});

describe('system behaviour', () => {
  it('forces "require responsible" off when the field is hidden, and fills defaults', () => {
    const behavior = normalizeSystemBehavior({ showResponsibleForOrder: false, requireResponsibleForOrder: true, lowStockAlerts: 'yes', trustedDeviceRequired: false });
    expect(behavior).toMatchObject({ showResponsibleForOrder: false, requireResponsibleForOrder: false, lowStockAlerts: true, trustedDeviceAllowed: false });
    expect(behavior.salesChannels.map((channel) => channel.id)).toEqual(['store', 'phone', 'instagram', 'telegram', 'website']);
  });

  it.each([
    ['25 entries keep the first 20', Array.from({ length: 25 }, (_, i) => ({ id: 'c' + i, name: 'Канал ' + i })), 20, 'c0'],
    ['ids normalise; a repeat is dropped', [{ id: 'Insta Gram!', name: 'Instagram' }, { id: 'insta-gram', name: 'Дубль' }, { name: 'Без id' }], 2, 'insta-gram'],
    ['nameless and non-objects are skipped', [null, 'x', { id: 'a', name: '  ' }, { id: 'b', name: 'Б', enabled: false }], 1, 'b'],
  ])('sales channels: %s', (_name, channels, count, firstId) => {
    const list = normalizeSystemBehavior({ salesChannels: channels }).salesChannels;
    expect(list).toHaveLength(count);
    expect(list[0]!.id).toBe(firstId);
    expect(list.some((channel) => channel.enabled)).toBe(true);
  });

  it('names an id-less channel by its position', () => {
    expect(normalizeSystemBehavior({ salesChannels: [{ id: 'a', name: 'A' }, { name: 'Без id' }] }).salesChannels[1]!.id).toBe('channel-2');
  });

  it.each([
    [3, 15],
    [10_000, 10_000],
    [10_001, 15],
    [99.6, 100],
  ])('geo zone radius %s → %s', (radius, expected) => {
    const zones = normalizeSystemBehavior({ mobileCheckoutGeoZones: { '2': { enabled: true, latitude: '41.3', longitude: 200, radiusMeters: radius } } }).mobileCheckoutGeoZones;
    expect(zones['2']).toEqual({ enabled: true, latitude: 41.3, longitude: null, radiusMeters: expected });
  });
});
