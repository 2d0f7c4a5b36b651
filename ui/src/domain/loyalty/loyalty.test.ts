import { describe, expect, it } from 'vitest';
import { lineFixture } from '../cart/testing';
import { mapCustomer } from '../customer/customer';
import { automaticDiscount, customerDiscount, followedDiscount, type LoyaltyContext } from './automaticDiscount';
import { bonusAccrual } from './bonusAccrual';
import { mapLoyaltyRule } from './loyaltyRule';
import { ruleAppliesTo, ruleCoversLine } from './ruleScope';

const now = new Date('2024-05-03T12:00:00+05:00');
const rule = (id: number, fields: Record<string, unknown>) => mapLoyaltyRule({ id, name: `Правило ${id}`, ...fields });
const context = (rules: LoyaltyContext['rules'], customer: LoyaltyContext['customer'] = null): LoyaltyContext => ({
  rules,
  customer,
  branchId: '1',
  now,
});
const receipt = [lineFixture({ id: 'a', productId: '1', category: 'Розы', price: 60000 }), lineFixture({ id: 'b', productId: '2', category: 'Упаковка', price: 40000 })];

describe('whom and what a rule covers', () => {
  const vip = mapCustomer({ id: 1, groupId: 7 });
  const bound = mapCustomer({ id: 2, loyaltyRuleId: 9 });

  it.each<[string, Record<string, unknown>, LoyaltyContext['customer'], boolean]>([
    ['a rule without group, no customer', {}, null, true],
    ['a group rule, customer of that group', { customerGroupId: 7 }, vip, true],
    ['a group rule, customer of another group', { customerGroupId: 8 }, vip, false],
    ['a group rule without customer', { customerGroupId: 7 }, null, false],
    ['a customer-group rule without group', { type: 'customer_group' }, vip, false],
    ['a campaign the customer is bound to', { type: 'bonus_campaign' }, bound, true],
    ['another campaign for a bound customer', { type: 'bonus_campaign', id: 10 }, bound, false],
  ])('%s', (_name, fields, customer, expected) => {
    expect(ruleAppliesTo(rule(9, fields), customer)).toBe(expected);
  });

  it('covers by product, by the line’s category or the product’s category or subcategory', () => {
    const catalog = (id: string) => (id === '2' ? { category: 'Упаковка', subcategory: 'Ленты' } : undefined);
    expect(ruleCoversLine(rule(1, { productIds: [1] }), receipt[0]!)).toBe(true);
    expect(ruleCoversLine(rule(1, { productIds: [1] }), receipt[1]!)).toBe(false);
    expect(ruleCoversLine(rule(1, { categoryIds: ['Ленты'] }), receipt[1]!, catalog)).toBe(true);
    expect(ruleCoversLine(rule(1, { categoryIds: ['Ленты'] }), receipt[0]!, catalog)).toBe(false);
    expect(ruleCoversLine(rule(1, {}), receipt[0]!)).toBe(true);
  });
});

describe('automatic receipt discount', () => {
  it('takes the better of the customer’s percentages and the rules', () => {
    const customer = mapCustomer({ id: 1, discount: 5, groupDiscountPercent: 10 });
    expect(automaticDiscount(receipt, context([rule(1, { discountValue: 10 })], customer))).toBe(15000);
  });

  it.each<[string, Array<Record<string, unknown>>, number]>([
    ['stackable rules add up beside the best single one', [
      { discountType: 'amount', discountValue: 5000, stackable: true },
      { discountType: 'amount', discountValue: 3000, stackable: true },
      { discountType: 'amount', discountValue: 7000 },
    ], 15000],
    ['single rules compete', [{ discountValue: 10 }, { discountType: 'amount', discountValue: 12000 }], 12000],
    ['a rule that stops processing ends the walk', [
      { discountType: 'amount', discountValue: 2000, priority: 1, stopProcessing: true },
      { discountType: 'amount', discountValue: 9000, priority: 2 },
    ], 2000],
    ['stopping after nothing does not stop', [
      { discountType: 'amount', discountValue: 2000, priority: 1, stopProcessing: true, productIds: [99] },
      { discountType: 'amount', discountValue: 9000, priority: 2 },
    ], 9000],
    ['an amount stops at the covered goods', [{ discountType: 'amount', discountValue: 50000, categoryIds: ['Упаковка'] }], 40000],
    ['a fixed price for the covered goods', [{ discountType: 'fixed_price', discountValue: 35000, categoryIds: ['Упаковка'] }], 5000],
    ['negative values count as 0', [{ discountValue: -10 }], 0],
    ['gift campaigns and campaigns of points give no discount', [
      { type: 'bundle', discountValue: 50 },
      { discountType: 'free_cheapest', discountValue: 50 },
      { type: 'bonus_campaign', discountValue: 50 },
    ], 0],
    ['a rule not valid now is skipped', [{ discountValue: 10, startTime: '18:00', endTime: '20:00' }], 0],
  ])('%s', (_name, rules, expected) => {
    expect(automaticDiscount(receipt, context(rules.map((fields, index) => rule(index + 1, fields))))).toBe(expected);
  });

  it('counts no customer discount without a customer and never a negative percent', () => {
    expect(customerDiscount(null, receipt)).toBe(0);
    expect(customerDiscount(mapCustomer({ discount: -20, loyaltyDiscountPercent: 5 }), receipt)).toBe(0);
  });

  it.each<[string, Parameters<typeof followedDiscount>[0], number | null]>([
    ['follows once the rules are loaded', { manual: false, current: 5000, automatic: 8000, rulesLoaded: true }, 8000],
    ['a typed discount stays', { manual: true, current: 5000, automatic: 8000, rulesLoaded: true }, null],
    ['before the rules only a zero discount follows', { manual: false, current: 0, automatic: 3000, rulesLoaded: false }, 3000],
    ['before the rules a discount stays', { manual: false, current: 5000, automatic: 0, rulesLoaded: false }, null],
    ['nothing to do when equal', { manual: false, current: 5000, automatic: 5000, rulesLoaded: true }, null],
  ])('%s', (_name, state, expected) => {
    expect(followedDiscount(state)).toBe(expected);
  });
});

describe('bonus accrual', () => {
  const customer = mapCustomer({ id: 1 });
  const campaign = (id: number, fields: Record<string, unknown>) => rule(id, { type: 'bonus_campaign', ...fields });

  it.each<[string, Array<ReturnType<typeof campaign>>, number]>([
    ['percent of the covered goods', [campaign(1, { discountValue: 5, categoryIds: ['Розы'] })], 3000],
    ['fixed points per sale', [campaign(1, { discountType: 'amount', discountValue: 500 })], 500],
    ['stackable campaigns add up beside the best one', [
      campaign(1, { discountValue: 1, stackable: true }),
      campaign(2, { discountType: 'amount', discountValue: 700, stackable: true }),
      campaign(3, { discountValue: 3 }),
      campaign(4, { discountValue: 2 }),
    ], 4700],
    ['a campaign with nothing covered gives nothing', [campaign(1, { discountType: 'amount', discountValue: 500, productIds: [99] })], 0],
    ['discount rules accrue nothing', [rule(1, { discountValue: 10 })], 0],
  ])('%s', (_name, rules, expected) => {
    expect(bonusAccrual(receipt, context(rules, customer))).toBe(expected);
  });

  it('accrues nothing without a customer', () => {
    expect(bonusAccrual(receipt, context([campaign(1, { discountValue: 5 })]))).toBe(0);
  });
});
