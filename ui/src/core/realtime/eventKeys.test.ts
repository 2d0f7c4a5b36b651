import { describe, expect, it } from 'vitest';
import { ALL_KEYS, cursorScopeKey, FULL_BATCH_KEYS, isTelegramCommerceOrder, keysForBatch, keysForEvent } from './eventKeys';

describe('event to keys', () => {
  it.each([
    [{ event: 'sale:created', module: 'sales' }, ['sales', 'products', 'ready-bouquets', 'customers', 'shift-summary', 'staff-leaderboard']],
    [{ event: 'sale:created' }, ['sales', 'products', 'shift-summary']],
    [{ event: 'stock:changed', module: 'warehouse' }, ['products', 'components']],
    [{ event: 'stock:changed', module: 'nonsense' }, ['products', 'components', 'product-categories', 'ready-bouquets', 'price-lists']],
    [{ event: 'telegram-request:created' }, ['telegram-requests']],
    [{ event: 'employee-shift:changed', module: 'attendance' }, ['employee-work-shift']],
    [{ event: 'held-receipt:cancelled' }, ['products', 'ready-bouquets']],
    [{ event: 'something:new' }, ['shift-summary']],
    [{ event: 'sync:force' }, ALL_KEYS],
  ])('%o marks %o', (event, keys) => expect([...keysForEvent(event)]).toEqual([...keys]));

  // What the backend sends when another till adds a customer or issues a card: both change the
  // customer list, pushed or pulled.
  it.each([
    { event: 'customer:created', module: 'catalog' },
    { event: 'loyalty-card:created', module: 'catalog' },
  ])('%o refreshes the customer list, pushed and pulled', (event) => {
    expect(keysForEvent(event)).toContain('customers');
    expect(keysForBatch([event])).toContain('customers');
  });

  it('maps a pulled batch by modules only, and a session-wide event to the full set', () => {
    expect(keysForBatch([{ event: 'order:created', module: 'orders' }, { event: 'x', module: 'attendance' }])).toEqual([
      'ready-bouquets',
      'orders',
      'shift-summary',
      'employee-work-shift',
    ]);
    expect(keysForBatch([{ event: 'catalog:changed' }])).toEqual([]);
    expect(keysForBatch([{ event: 'catalog:changed', module: 'catalog' }, { event: 'user:updated', module: 'users' }])).toBe(FULL_BATCH_KEYS);
    expect(FULL_BATCH_KEYS).not.toContain('telegram-requests');
    expect(ALL_KEYS).not.toContain('price-lists');
  });

  it.each([
    [{ event: 'order:created', payload: { source: 'telegram_commerce' } }, true],
    [{ event: 'order:created', payload: { order: { source: 'telegram_commerce' } } }, true],
    [{ event: 'order:created', payload: { source: 'pos' } }, false],
    [{ event: 'order:updated', payload: { source: 'telegram_commerce' } }, false],
  ])('Telegram-commerce order %o: %s', (event, expected) => expect(isTelegramCommerceOrder(event)).toBe(expected));
});

describe('cursor scope', () => {
  it.each([
    [{ organizationId: '7', branchId: '1', registerId: '3', deviceId: 'd 1', clientId: 'c' }, 'v1:7:1:3:d%201:c'],
    [{ organizationId: null, branchId: ' 1 ', registerId: '3', deviceId: '', clientId: 'c' }, 'v1:branch%3A1:1:3:c:c'],
  ])('%o is %s', (parts, key) => expect(cursorScopeKey(parts)).toBe(key));
});
