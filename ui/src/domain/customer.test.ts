import { describe, expect, it } from 'vitest';
import { effectiveDiscount, mapCustomer, primaryAddress } from './customer';

describe('customer mapping', () => {
  it('fills every missing field with its default', () => {
    expect(mapCustomer({ id: 17, name: 'Алия' })).toEqual({
      id: '17', name: 'Алия', phone: '', email: '', bonuses: 0, discount: 0, debtBalance: 0,
      addresses: [], address: '', notes: '', importantDates: [], favoriteFlowers: [],
      groupId: null, groupName: '', groupColor: '', groupDiscountPercent: 0,
      priceListId: null, priceListName: '', priceListDiscountPercent: 0,
      loyaltyCardId: null, loyaltyCardNumber: '', loyaltyTier: '', loyaltyBonusBalance: 0, loyaltyDiscountPercent: 0,
      loyaltyRuleId: null, loyaltyRuleName: '', birthday: '', gender: '', source: '', status: 'active',
      purchasesCount: 0, totalSpent: 0, lastPurchaseAt: null,
    });
  });

  it.each([
    ['debt as text', { debtBalance: '1200' }, { debtBalance: 1200 }],
    ['counts as text', { purchasesCount: '4', totalSpent: '350000' }, { purchasesCount: 4, totalSpent: 350000 }],
    ['unreadable number', { totalSpent: 'много' }, { totalSpent: 0 }],
    ['numeric link ids become texts', { groupId: 3, priceListId: 0, loyaltyCardId: '12', loyaltyRuleId: '' }, { groupId: '3', priceListId: '0', loyaltyCardId: '12', loyaltyRuleId: null }],
    ['archived customer', { status: 'deleted' }, { status: 'deleted' }],
    ['not an object', null, { id: '', status: 'active' }],
  ])('%s', (_name, raw, expected) => {
    expect(mapCustomer(raw)).toMatchObject(expected);
  });
});

describe('derived values', () => {
  it.each([
    ['personal 5 and group 10', { discount: 5, groupDiscountPercent: 10 }, 15],
    ['all four add up', { discount: 1, groupDiscountPercent: 2, priceListDiscountPercent: 3, loyaltyDiscountPercent: 4 }, 10],
    ['never below zero', { discount: -20, groupDiscountPercent: 5 }, 0],
  ])('effective discount: %s', (_name, raw, expected) => {
    expect(effectiveDiscount(mapCustomer(raw))).toBe(expected);
  });

  it.each([
    ['own address, trimmed', { address: '  ул. Навои, 5 ', addresses: ['другой'] }, 'ул. Навои, 5'],
    ['blank own address, blank first entry', { address: '  ', addresses: ['  ', 'ул. Бабура, 12'] }, 'ул. Бабура, 12'],
    ['nothing at all', { address: '', addresses: [' '] }, null],
  ])('primary address: %s', (_name, raw, expected) => {
    expect(primaryAddress(mapCustomer(raw))).toBe(expected);
  });
});
