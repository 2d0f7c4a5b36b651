import { lineNet, type CartLine } from '../cart/cartLine';
import type { Customer } from '../customer/customer';
import { sumMoney, toMoney, type Money } from '../money/money';
import { byPriority, type LoyaltyRule } from './loyaltyRule';
import { isRuleValidAt } from './ruleValidity';
import { ruleAppliesTo, ruleCoversLine, type ProductCategories } from './ruleScope';

export interface LoyaltyContext {
  rules: readonly LoyaltyRule[];
  customer: Customer | null;
  branchId: string | null;
  // The sales screen's clock: rules are judged at this moment.
  now: Date;
  categoriesOf?: ProductCategories;
}

// Rules in priority order that work now for this customer.
export function rulesInForce(context: LoyaltyContext, accept: (rule: LoyaltyRule) => boolean): LoyaltyRule[] {
  return byPriority(context.rules).filter(
    (rule) => accept(rule) && isRuleValidAt(rule, context.now, context.branchId) && ruleAppliesTo(rule, context.customer),
  );
}

export function coveredNet(rule: LoyaltyRule, lines: readonly CartLine[], categoriesOf?: ProductCategories): Money {
  return sumMoney(lines.filter((line) => ruleCoversLine(rule, line, categoriesOf)).map(lineNet));
}

// What one rule takes off the lines it covers. Gift campaigns discount through gift quantities.
export function ruleDiscount(rule: LoyaltyRule, covered: Money): Money {
  if (rule.type === 'bundle' || rule.discountType === 'free_cheapest' || covered <= 0) {
    return 0;
  }
  const value = Math.max(0, rule.discountValue);
  switch (rule.discountType) {
    case 'amount':
      return Math.min(covered, toMoney(value));
    case 'fixed_price':
      // The covered lines together cost the rule's value.
      return Math.max(0, covered - toMoney(value));
    default:
      return toMoney((covered * value) / 100);
  }
}

// Stackable results add up; the others compete for the best one. A rule that stops processing
// ends the walk once it gave something.
export function combineRuleResults(rules: readonly LoyaltyRule[], result: (rule: LoyaltyRule) => number): number {
  let stacked = 0;
  let best = 0;
  for (const rule of rules) {
    const value = result(rule);
    if (value > 0) {
      if (rule.stackable) {
        stacked += value;
      } else {
        best = Math.max(best, value);
      }
      if (rule.stopProcessing) {
        break;
      }
    }
  }
  return stacked + best;
}

// The customer's own percentages (personal, group, card) on the whole receipt.
export function customerDiscount(customer: Customer | null, lines: readonly CartLine[]): Money {
  if (!customer) {
    return 0;
  }
  const percent = Math.max(0, customer.discount + customer.groupDiscountPercent + customer.loyaltyDiscountPercent);
  return toMoney((sumMoney(lines.map(lineNet)) * percent) / 100);
}

// The receipt discount loyalty gives by itself: the better of the customer's percentages and
// the rules.
export function automaticDiscount(lines: readonly CartLine[], context: LoyaltyContext): Money {
  const rules = rulesInForce(context, (rule) => rule.type !== 'bonus_campaign');
  const fromRules = combineRuleResults(rules, (rule) => ruleDiscount(rule, coveredNet(rule, lines, context.categoriesOf)));
  return Math.max(customerDiscount(context.customer, lines), fromRules);
}

export interface DiscountFollowState {
  manual: boolean;
  current: number;
  automatic: number;
  rulesLoaded: boolean;
}

// The receipt discount after the automatic one moved, or null to leave it. A typed discount is
// kept; before the rules arrive only a zero discount follows (a customer's own percentage).
export function followedDiscount(state: DiscountFollowState): number | null {
  if (state.manual || state.automatic === state.current) {
    return null;
  }
  return state.rulesLoaded || state.current === 0 ? state.automatic : null;
}
