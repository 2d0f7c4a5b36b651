import { describe, expect, it } from 'vitest';
import { buildCapabilities, CAPABILITIES, filterByCapability, hasCapability, type Capability } from './capabilities';

const trueOnes = (record: Record<string, boolean>) =>
  Object.entries(record)
    .filter(([, value]) => value)
    .map(([key]) => key)
    .sort();

describe('capability record', () => {
  it('has the fifty capabilities', () => {
    expect(CAPABILITIES).toHaveLength(50);
  });

  it.each<[string, unknown, boolean, Capability[]]>([
    ['without pos.enabled nothing is granted', { 'pos.nav.sales': true, 'pos.sales.sell': true }, false, []],
    ['not an object counts as empty', ['pos.enabled'], false, []],
    ['pos.enabled alone gives attendance only', { 'pos.enabled': true }, false, ['canUseAttendance']],
    ['pos.receipt.close opens selling and payment', { 'pos.enabled': true, 'pos.receipt.close': true }, false, ['canAcceptPayment', 'canSell', 'canUseAttendance']],
    ['only exactly true counts', { 'pos.enabled': true, 'pos.nav.sales': 'true', 'pos.nav.orders': 1 }, false, ['canUseAttendance']],
    ['one cost key gives cost and margin', { 'pos.enabled': true, 'pos.bouquets.viewCost': true }, false, ['canUseAttendance', 'canViewCost', 'canViewMargin']],
    ['discount through any of three keys', { 'pos.enabled': true, 'pos.discount.manual': true }, false, ['canApplyDiscount', 'canUseAttendance']],
  ])('%s', (_name, map, owner, expected) => {
    expect(trueOnes(buildCapabilities(map, owner))).toEqual([...expected].sort());
  });

  it.each([
    [{}, false],
    [{ 'pos.behavior.returnToPinAfterAction': true }, true],
  ])('an owner gets everything; the return-to-PIN switch follows its key (%j)', (map, returnToPin) => {
    const record = buildCapabilities(map, true);
    expect(trueOnes(record)).toEqual(
      CAPABILITIES.filter((key) => key !== 'returnToPinAfterAction' || returnToPin).sort(),
    );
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
