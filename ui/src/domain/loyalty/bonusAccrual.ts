import type { CartLine } from '../cart/cartLine';
import { toMoney } from '../money/money';
import { coveredNet, combineRuleResults, rulesInForce, type LoyaltyContext } from './automaticDiscount';
import type { LoyaltyRule } from './loyaltyRule';

function campaignPoints(rule: LoyaltyRule, covered: number): number {
  if (covered <= 0) {
    return 0;
  }
  return rule.discountType === 'amount' ? toMoney(rule.discountValue) : toMoney((covered * rule.discountValue) / 100);
}

// Bonus points this sale will add to the customer ("Начислится бонусов"); none without a customer.
export function bonusAccrual(lines: readonly CartLine[], context: LoyaltyContext): number {
  if (!context.customer) {
    return 0;
  }
  const campaigns = rulesInForce(context, (rule) => rule.type === 'bonus_campaign');
  return combineRuleResults(campaigns, (rule) => campaignPoints(rule, coveredNet(rule, lines, context.categoriesOf)));
}
