import type { CartLine } from '../cart/cartLine';
import type { Money } from '../money/money';
import { automaticDiscount, type LoyaltyContext } from './automaticDiscount';
import { giftUnits, giftValue } from './bundleGifts';

// What the shop's loyalty gives a receipt by itself, with no one typing it: the automatic
// receipt discount and, per line, the gift part of its discount that earned campaign units
// cover. The backend grants the same without an administrator (rules/cases/loyalty_allowance.json
// holds both to the same cases); anything beyond it is a discount someone gave.
export interface LoyaltyAllowance {
  receiptDiscount: Money;
  lineDiscount: Money[];
}

export function loyaltyAllowance(lines: readonly CartLine[], context: LoyaltyContext): LoyaltyAllowance {
  const gifts = giftUnits(lines, context, null);
  return {
    receiptDiscount: automaticDiscount(lines, context),
    lineDiscount: lines.map((line, index) => {
      const gift = gifts[index] ?? 0;
      return gift > 0 ? Math.min(line.promotionGiftDiscount ?? 0, giftValue(line, gift)) : 0;
    }),
  };
}
