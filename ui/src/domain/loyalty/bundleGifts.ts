import { isServiceLine, type CartLine } from '../cart/cartLine';
import { multiplyMoney, type Money } from '../money/money';
import { rulesInForce, type LoyaltyContext } from './automaticDiscount';
import type { LoyaltyRule } from './loyaltyRule';
import { isRuleValidAt } from './ruleValidity';
import { ruleCoversLine, type ProductCategories } from './ruleScope';

// "Buy N, get M free": campaigns give whole units of covered products as gifts. A gift is a
// discount on its line worth its units' price.

export interface GiftPatch {
  id: string;
  patch: Pick<CartLine, 'discount' | 'promotionGiftQty' | 'promotionGiftDiscount'>;
}

const whole = (value: number | undefined) => Math.trunc(value ?? 0);

export function isGiftRule(rule: LoyaltyRule): boolean {
  return rule.type === 'bundle' || rule.discountType === 'free_cheapest';
}

// What `gift` units of the line are worth: their price, never more than the whole line.
export function giftValue(line: Pick<CartLine, 'price' | 'qty'>, gift: number): Money {
  return Math.min(multiplyMoney(line.price, gift), multiplyMoney(line.price, line.qty));
}

// The gift units of each line after the campaigns in force had their say: the units already
// given, taken back from the last covered lines where the paid units no longer earn them, and
// the ones newly earned given to `selectedItemId`, the line the cashier just added or picked.
export function giftUnits(lines: readonly CartLine[], context: LoyaltyContext, selectedItemId: string | null): number[] {
  const rules = rulesInForce(context, isGiftRule);
  const covers = (rule: LoyaltyRule, line: CartLine) => ruleCoversLine(rule, line, context.categoriesOf);
  const isGiftable = (line: CartLine) => line.type === 'product';
  const gifts = lines.map((line) =>
    isGiftable(line) && rules.some((rule) => covers(rule, line)) ? Math.max(0, whole(line.promotionGiftQty)) : 0,
  );

  for (const rule of rules) {
    const covered = lines.map((line, index) => ({ line, index })).filter(({ line }) => !isServiceLine(line) && covers(rule, line));
    const paidUnits = covered.reduce((sum, { line }) => sum + whole(line.qty), 0);
    const given = covered.reduce((sum, { index }) => sum + (gifts[index] ?? 0), 0);
    const groupSize = Math.max(1, whole(rule.buyQty) + whole(rule.getQty));
    const earned = Math.floor(paidUnits / groupSize) * Math.max(1, whole(rule.getQty));
    let missing = earned - given;
    if (missing < 0) {
      // Take gifts back from the last covered lines first.
      for (const { line, index } of [...covered].reverse()) {
        if (missing >= 0) {
          break;
        }
        if (isGiftable(line)) {
          const back = Math.min(gifts[index] ?? 0, -missing);
          gifts[index] = (gifts[index] ?? 0) - back;
          missing += back;
        }
      }
    } else if (missing > 0) {
      const selected = covered.find(({ line }) => line.id === selectedItemId && isGiftable(line));
      if (selected) {
        const room = whole(selected.line.qty) - (gifts[selected.index] ?? 0);
        gifts[selected.index] = (gifts[selected.index] ?? 0) + Math.max(0, Math.min(missing, room));
      }
    }
    if (rule.stopProcessing) {
      break;
    }
  }
  return gifts;
}

// The lines whose gifts change, with their new discount.
export function bundleGiftPatches(lines: readonly CartLine[], context: LoyaltyContext, selectedItemId: string | null): GiftPatch[] {
  const gifts = giftUnits(lines, context, selectedItemId);
  return lines.flatMap((line, index) => {
    const gift = gifts[index] ?? 0;
    if (gift === whole(line.promotionGiftQty)) {
      return [];
    }
    const previousGiftDiscount = line.promotionGiftDiscount ?? 0;
    const giftDiscount = giftValue(line, gift);
    return [
      {
        id: line.id,
        patch: {
          discount: Math.max(0, line.discount - previousGiftDiscount) + giftDiscount,
          promotionGiftQty: gift,
          promotionGiftDiscount: giftDiscount,
        },
      },
    ];
  });
}

// "{n} в подарок" under a line.
export function giftLabel(line: Pick<CartLine, 'promotionGiftQty'>): string | null {
  const gift = whole(line.promotionGiftQty);
  return gift > 0 ? `${gift} в подарок` : null;
}

export function campaignTerms(rule: LoyaltyRule): string {
  return `Купите ${rule.buyQty} · подарок ${rule.getQty}`;
}

export interface Refusal {
  title: string;
  text: string;
}

// Why a product cannot be taken as this campaign's gift now, or null when it can.
export function campaignGiftRefusal(
  rule: LoyaltyRule,
  lines: readonly CartLine[],
  receipt: { isReadyOrder: boolean; branchId: string | null; now: Date; categoriesOf?: ProductCategories },
): Refusal | null {
  if (!isRuleValidAt(rule, receipt.now, receipt.branchId)) {
    return { title: 'Кампания сейчас не активна', text: 'Проверьте период, время, филиал и статус правила лояльности.' };
  }
  if (receipt.isReadyOrder) {
    return { title: 'Готовый заказ зафиксирован', text: 'Подарок кампании можно выбрать только для обычной продажи.' };
  }
  const paidUnits = lines
    .filter((line) => !isServiceLine(line) && ruleCoversLine(rule, line, receipt.categoriesOf))
    .reduce((sum, line) => sum + whole(line.qty) - whole(line.promotionGiftQty), 0);
  if (paidUnits < rule.buyQty) {
    return {
      title: 'Условие акции не выполнено',
      text: `Сначала добавьте ${rule.buyQty} платн. товар(а) из кампании «${rule.name}».`,
    };
  }
  return null;
}
