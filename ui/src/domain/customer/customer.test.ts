import { describe, expect, it } from 'vitest';
import { effectiveDiscountPercent, mapCustomer, primaryAddress, spendableBonus } from './customer';
import { loyaltyCardRequestBody, mapLoyaltyCard, normaliseCardNumber } from './loyaltyCard';

describe('customer record', () => {
  it('maps ids to texts, numeric texts to numbers and missing fields to defaults', () => {
    const customer = mapCustomer({ id: 12, name: 'Дилноза', debtBalance: '1200', groupId: 3, priceListId: null });
    expect(customer).toMatchObject({
      id: '12',
      debtBalance: 1200,
      groupId: '3',
      priceListId: null,
      loyaltyRuleId: null,
      status: 'active',
      addresses: [],
      bonuses: 0,
    });
  });

  it('adds personal, group, price-list and card discounts, never below 0', () => {
    expect(effectiveDiscountPercent(mapCustomer({ discount: 5, groupDiscountPercent: 10 }))).toBe(15);
    expect(effectiveDiscountPercent(mapCustomer({ discount: -30, loyaltyDiscountPercent: 5 }))).toBe(0);
  });

  it('finds the primary address after blank entries', () => {
    expect(primaryAddress(mapCustomer({ address: '  ', addresses: [' ', 'ул. Навои, 5'] }))).toBe('ул. Навои, 5');
    expect(primaryAddress(mapCustomer({}))).toBeNull();
  });

  it('spends card balance and plain bonuses together', () => {
    expect(spendableBonus(mapCustomer({ bonuses: 3000, loyaltyBonusBalance: 7000 }))).toBe(10000);
  });
});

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
    ['counts as text', { purchasesCount: '4', totalSpent: '350000' }, { purchasesCount: 4, totalSpent: 350000 }],
    ['unreadable number', { totalSpent: 'много' }, { totalSpent: 0 }],
    ['numeric link ids become texts', { groupId: 3, priceListId: 0, loyaltyCardId: '12', loyaltyRuleId: '' }, { groupId: '3', priceListId: '0', loyaltyCardId: '12', loyaltyRuleId: null }],
    ['archived customer', { status: 'deleted' }, { status: 'deleted' }],
    ['not an object', null, { id: '', status: 'active' }],
  ])('%s', (_name, raw, expected) => {
    expect(mapCustomer(raw)).toMatchObject(expected);
  });

  it('adds all four discounts', () => {
    const customer = mapCustomer({ discount: 1, groupDiscountPercent: 2, priceListDiscountPercent: 3, loyaltyDiscountPercent: 4 });
    expect(effectiveDiscountPercent(customer)).toBe(10);
  });

  it('takes the own address, trimmed, before the list', () => {
    expect(primaryAddress(mapCustomer({ address: '  ул. Навои, 5 ', addresses: ['другой'] }))).toBe('ул. Навои, 5');
  });
});

describe('loyalty card', () => {
  it('looks a card up by its number without blanks and refuses an empty one', () => {
    expect(normaliseCardNumber(' 1234 5678 ')).toEqual({ ok: true, cardNumber: '12345678' });
    expect(normaliseCardNumber('   ')).toEqual({ ok: false, error: 'Укажите номер карты' });
  });

  it('creates a standard 5 % card bound to a numeric client id', () => {
    expect(loyaltyCardRequestBody({ cardNumber: '777', clientId: '42' })).toEqual({
      cardNumber: '777',
      tier: 'Стандарт',
      discountPercent: 5,
      clientId: 42,
    });
    expect(loyaltyCardRequestBody({ cardNumber: '777', tier: 'Золото', discountPercent: 10 }).clientId).toBeNull();
  });

  it('maps a card with its default tier', () => {
    expect(mapLoyaltyCard({ id: 1, cardNumber: '777', bonusBalance: '2500', clientId: 9 })).toMatchObject({
      tier: 'Стандарт',
      bonusBalance: 2500,
      clientId: '9',
    });
  });
});
