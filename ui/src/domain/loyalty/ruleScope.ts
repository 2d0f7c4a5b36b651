import type { CartLine } from '../cart/cartLine';
import type { Customer } from '../customer/customer';
import type { LoyaltyRule } from './loyaltyRule';

export type RuleCustomer = Pick<Customer, 'groupId' | 'loyaltyRuleId'> | null;

// Customers a rule is for. A customer bound to one bonus campaign gets only that campaign.
export function ruleAppliesTo(rule: LoyaltyRule, customer: RuleCustomer): boolean {
  if (rule.type === 'bonus_campaign' && customer?.loyaltyRuleId) {
    return rule.id === customer.loyaltyRuleId;
  }
  if (rule.customerGroupId !== null) {
    return customer !== null && customer.groupId === rule.customerGroupId;
  }
  return rule.type !== 'customer_group';
}

// The catalog's category and subcategory of a line's product, when the catalog has it.
export type ProductCategories = (productId: string) => { category: string; subcategory: string } | undefined;

export function ruleCoversLine(rule: LoyaltyRule, line: CartLine, categoriesOf?: ProductCategories): boolean {
  if (rule.productIds.length > 0 && (line.productId === undefined || !rule.productIds.includes(line.productId))) {
    return false;
  }
  if (rule.categoryIds.length > 0) {
    const product = line.productId !== undefined ? categoriesOf?.(line.productId) : undefined;
    const names = [line.category, product?.category, product?.subcategory];
    return names.some((name) => name !== undefined && name !== '' && rule.categoryIds.includes(name));
  }
  return true;
}
