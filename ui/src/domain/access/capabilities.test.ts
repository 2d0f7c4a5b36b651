import { describe, expect, it } from 'vitest';
import cases from '../../../../rules/cases/capabilities.json';
import rules from '../../../../rules/capabilities.json';
import { buildCapabilities, CAPABILITIES, CAPABILITY_KEYS, filterByCapability, hasCapability, isOwner } from './capabilities';

const trueOnes = (record: Record<string, boolean>) =>
  Object.entries(record)
    .filter(([, value]) => value)
    .map(([key]) => key)
    .sort();

interface SharedCase {
  what: string;
  role: string;
  permissions: unknown;
  granted?: string[];
  grantedAllBut?: string[];
}

// The cases the backend runs too, so both sides build the same record from the same map.
const shared = cases.cases as SharedCase[];

describe('capability record', () => {
  it('has the fifty capabilities of the shared table, in its order', () => {
    expect(CAPABILITIES).toHaveLength(50);
    expect(CAPABILITIES).toEqual(rules.capabilities.map((entry) => entry.name));
  });

  it.each(shared.map((c) => [c.what, c] as const))('%s', (_name, c) => {
    const record = buildCapabilities(c.permissions, isOwner({ role: c.role }));
    const expected = c.granted ?? CAPABILITIES.filter((key) => !(c.grantedAllBut ?? []).includes(key));
    expect(trueOnes(record)).toEqual([...expected].sort());
  });

  it('reads the keys of each capability from the table', () => {
    expect(CAPABILITY_KEYS.canSell).toEqual(['pos.sales.sell', 'pos.receipt.close']);
    expect(CAPABILITY_KEYS.canUseAttendance).toEqual(['pos.enabled']);
  });
});

describe('hasCapability', () => {
  const none = buildCapabilities({}, false);
  const seller = buildCapabilities({ 'pos.enabled': true, 'pos.nav.sales': true }, false);

  it.each([
    ['a seller may open sales', { role: 'cashier', permissions: seller }, 'canOpenSales', true],
    ['a seller may not open settings', { role: 'cashier', permissions: seller }, 'canOpenSettings', false],
    ['OWNER in capitals passes regardless of the record', { roleKey: 'OWNER', role: 'cashier', permissions: none }, 'canOpenSettings', true],
    ['the first present role field decides', { roleKey: '', roleName: 'Owner', permissions: none }, 'canRefund', true],
    ['a derived owner role passes', { roleKey: 'manager', role: 'owner', permissions: none }, 'canRefund', true],
    ['no record at all', { role: 'florist' }, 'canOpenSales', false],
    ['no user', null, 'canOpenSales', false],
  ] as const)('%s', (_name, user, capability, expected) => {
    expect(hasCapability(user, capability)).toBe(expected);
  });

  it('filters items in their order', () => {
    const items = [
      { path: '/dashboard', permission: 'canOpenDashboard' as const },
      { path: '/sales', permission: 'canOpenSales' as const },
      { path: '/orders', permission: 'canOpenOrders' as const },
    ];
    expect(filterByCapability(items, { role: 'cashier', permissions: seller }).map((item) => item.path)).toEqual(['/sales']);
  });
});
