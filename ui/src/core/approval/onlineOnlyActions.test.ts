import { describe, expect, it } from 'vitest';
import { needsOnlineApproval } from './onlineOnlyActions';

describe('needsOnlineApproval', () => {
  it.each([
    ['createSale', ['pos.print.receipt'], true],
    ['createSale', ['pos.sales.refund'], false],
    ['createReturn', ['pos.sales.refund'], true],
    ['createOrder', ['pos.sales.changePrice'], true],
    ['updateOrderStatus', ['pos.orders.editCompletedAssignments'], true],
    ['createOrder', ['pos.orders.status'], false],
    ['deleteHeldReceipt', ['pos.sales.hold'], true],
    ['updateProductCategory', ['pos.stock.inventory'], true],
    ['createCustomerDebtPayment', ['pos.sales.acceptPayment'], true],
    ['updateCustomer', ['pos.sales.acceptPayment'], false],
    ['closeShift', ['pos.shift.open'], false],
    ['openShift', ['pos.shift.open'], true],
    ['createFinanceOperation', ['pos.shift.open', 'pos.sales.sell'], false],
    ['createSale', [], false],
  ] as const)('%s with %j → %s', (action, list, expected) => {
    expect(needsOnlineApproval(action, list)).toBe(expected);
  });

  it('an employee without an approval list queues everything', () => {
    expect(needsOnlineApproval('createSale', null)).toBe(false);
    expect(needsOnlineApproval('createSale', undefined)).toBe(false);
  });
});
