import { asList, asRecord, idOrNull, numberOr, textList, textOr, toNumber } from '../shared/json';

export type DiscountType = 'percent' | 'amount' | 'fixed_price' | 'free_cheapest';

export interface LoyaltyRule {
  id: string;
  name: string;
  // "bundle" (gift campaign), "bonus_campaign" (accrues points), "customer_group", or others.
  type: string;
  description: string;
  active: boolean;
  // Lower runs first.
  priority: number;
  stackable: boolean;
  stopProcessing: boolean;
  discountType: DiscountType;
  discountValue: number;
  buyQty: number;
  getQty: number;
  customerGroupId: string | null;
  customerGroupName: string;
  branchIds: string[];
  // Category names once mapped with withCategoryNames; lines carry names, not ids.
  categoryIds: string[];
  productIds: string[];
  // 1 = Monday … 7 = Sunday.
  daysOfWeek: number[];
  startsAt: string;
  endsAt: string;
  startTime: string;
  endTime: string;
  timezone: string;
}

export const DEFAULT_RULE_TIMEZONE = 'Asia/Tashkent';
const DISCOUNT_TYPES: readonly DiscountType[] = ['percent', 'amount', 'fixed_price', 'free_cheapest'];

export function mapLoyaltyRule(json: unknown): LoyaltyRule {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    name: textOr(record.name),
    type: textOr(record.type),
    description: textOr(record.description),
    active: record.active !== false,
    priority: numberOr(record.priority, 100),
    stackable: record.stackable === true,
    stopProcessing: record.stopProcessing === true,
    discountType: DISCOUNT_TYPES.find((type) => type === record.discountType) ?? 'percent',
    discountValue: numberOr(record.discountValue, 0),
    buyQty: numberOr(record.buyQty, 1),
    getQty: numberOr(record.getQty, 1),
    customerGroupId: idOrNull(record.customerGroupId),
    customerGroupName: textOr(record.customerGroupName),
    branchIds: textList(record.branchIds),
    categoryIds: textList(record.categoryIds),
    productIds: textList(record.productIds),
    daysOfWeek: asList(record.daysOfWeek)
      .map(toNumber)
      .filter((day): day is number => day !== undefined),
    startsAt: textOr(record.startsAt).trim().slice(0, 10),
    endsAt: textOr(record.endsAt).trim().slice(0, 10),
    startTime: textOr(record.startTime).trim(),
    endTime: textOr(record.endTime).trim(),
    timezone: textOr(record.timezone).trim() || DEFAULT_RULE_TIMEZONE,
  };
}

// Rules name categories by id; receipt lines and products carry category names. Unknown ids stay.
export function withCategoryNames(rules: readonly LoyaltyRule[], categories: ReadonlyArray<{ id: string; name: string }>): LoyaltyRule[] {
  const names = new Map(categories.map((category) => [category.id, category.name]));
  return rules.map((rule) => ({ ...rule, categoryIds: rule.categoryIds.map((id) => names.get(id) ?? id) }));
}

export function byPriority(rules: readonly LoyaltyRule[]): LoyaltyRule[] {
  return [...rules].sort((a, b) => a.priority - b.priority);
}
