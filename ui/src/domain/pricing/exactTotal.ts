import { setDiscount, setReceiptDetails, updateItems, type CartState } from '../cart/cart';
import { lineGross, lineNet, type CartLine } from '../cart/cartLine';
import type { IdSource } from '../shared/ids';
import { multiplyMoney, sumMoney, toMoney, type Money } from '../money/money';

// "Цена продажи": set the receipt total to an exact figure. Lowering it is a receipt discount;
// raising it spreads the surcharge over the line prices, and whatever the whole-sum prices
// overshoot comes back as a receipt discount.

export interface ExactTotalBounds {
  // Goods (line nets) plus delivery: the total with no receipt discount.
  maximum: Money;
  // Delivery alone: goods cannot go below nothing.
  minimum: Money;
}

export interface ExactTotalPlan extends ExactTotalBounds {
  target: Money;
  // New unit prices, only for lines that change.
  prices: Array<{ id: string; price: Money }>;
  receiptDiscount: Money;
}

export type ExactTotalResult = { ok: true; plan: ExactTotalPlan } | { ok: false; reason: 'empty' | 'below-minimum'; bounds: ExactTotalBounds };

export function exactTotalBounds(lines: readonly CartLine[], deliveryAmount: Money): ExactTotalBounds {
  const items = sumMoney(lines.map(lineNet));
  return { maximum: items + deliveryAmount, minimum: deliveryAmount };
}

// The surcharge S shared by line net, largest remainder, ties by line id in text order.
function shareSurcharge(lines: readonly CartLine[], surcharge: number): number[] {
  const nets = lines.map(lineNet);
  const totalNet = nets.reduce((sum, net) => sum + net, 0);
  const exact = totalNet > 0 ? nets.map((net) => (surcharge * net) / totalNet) : lines.map((_line, index) => (index === 0 ? surcharge : 0));
  const shares = exact.map((value) => Math.floor(value + 1e-9));
  let remaining = surcharge - shares.reduce((sum, share) => sum + share, 0);
  const order = exact
    .map((value, index) => ({ index, fraction: value - Math.floor(value + 1e-9), id: lines[index]?.id ?? '' }))
    .sort((a, b) => b.fraction - a.fraction || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  for (const { index } of order) {
    if (remaining <= 0) {
      break;
    }
    shares[index] = (shares[index] ?? 0) + 1;
    remaining -= 1;
  }
  return shares;
}

// The smallest whole unit price from which the line's gross grows by at least the increase.
function raisedPrice(line: CartLine, increase: number): Money {
  const gross = lineGross(line);
  let price = line.price + Math.max(1, Math.ceil(increase / line.qty - 1e-9));
  while (multiplyMoney(price, line.qty) - gross < increase) {
    price += 1;
  }
  return price;
}

export function planExactTotal(lines: readonly CartLine[], deliveryAmount: Money, requested: number): ExactTotalResult {
  const bounds = exactTotalBounds(lines, deliveryAmount);
  if (lines.length === 0) {
    return { ok: false, reason: 'empty', bounds };
  }
  const rounded = toMoney(requested);
  if (rounded < bounds.minimum) {
    return { ok: false, reason: 'below-minimum', bounds };
  }
  if (rounded <= bounds.maximum) {
    return { ok: true, plan: { ...bounds, target: rounded, prices: [], receiptDiscount: bounds.maximum - rounded } };
  }
  const raisable = lines.filter((line) => line.qty > 0);
  if (raisable.length === 0) {
    return { ok: true, plan: { ...bounds, target: bounds.minimum, prices: [], receiptDiscount: bounds.maximum - bounds.minimum } };
  }
  const surcharge = rounded - bounds.maximum;
  const shares = shareSurcharge(raisable, surcharge);
  const prices: ExactTotalPlan['prices'] = [];
  let raised = 0;
  raisable.forEach((line, index) => {
    const increase = shares[index] ?? 0;
    if (increase > 0) {
      const price = raisedPrice(line, increase);
      prices.push({ id: line.id, price });
      raised += multiplyMoney(price, line.qty) - lineGross(line);
    }
  });
  return { ok: true, plan: { ...bounds, target: rounded, prices, receiptDiscount: raised - surcharge } };
}

export interface ExactTotalPermissions {
  canChangePrice: boolean;
  canApplyDiscount: boolean;
}

export const EXACT_TOTAL_NO_RIGHT_TITLE = 'Нет права';

// Which right a plan needs that the role lacks, as the text to show; null when it may apply.
export function exactTotalRefusal(plan: ExactTotalPlan, rights: ExactTotalPermissions): string | null {
  if (plan.prices.length > 0 && !rights.canChangePrice) {
    return 'Для суммы выше текущей нужно разрешение на изменение цены.';
  }
  if (plan.prices.length === 0 && plan.receiptDiscount > 0 && !rights.canApplyDiscount) {
    return 'Для суммы ниже текущей нужно разрешение на скидку.';
  }
  if (plan.prices.length > 0 && plan.receiptDiscount > 0 && !rights.canApplyDiscount) {
    return 'Точная сумма требует разрешения на скидку из-за количества товара.';
  }
  return null;
}

// Approval keys the admin gate is asked for, in order.
export function exactTotalApprovalKeys(plan: ExactTotalPlan): string[] {
  const keys = [plan.prices.length > 0 ? 'pos.sales.changePrice' : 'pos.sales.applyDiscount'];
  if (plan.receiptDiscount > 0 && !keys.includes('pos.sales.applyDiscount')) {
    keys.push('pos.sales.applyDiscount');
  }
  return keys;
}

export interface ExactTotalOpening extends ExactTotalPermissions {
  lineCount: number;
  // The receipt holds a ready order, whose total is fixed by the order.
  readyOrder: boolean;
}

// Why the tool may not open, as a toast; null when it may.
export function exactTotalOpenRefusal(state: ExactTotalOpening): { title: string; text: string } | null {
  if (!state.canApplyDiscount && !state.canChangePrice) {
    return { title: EXACT_TOTAL_NO_RIGHT_TITLE, text: 'Должность не разрешает менять итоговую цену чека.' };
  }
  if (state.lineCount === 0) {
    return { title: 'Чек пуст', text: 'Добавьте товары, затем укажите цену продажи.' };
  }
  if (state.readyOrder) {
    return { title: 'Цена заказа зафиксирована', text: 'Итог готового заказа меняется в самом заказе.' };
  }
  return null;
}

// The plan written to the receipt: the raised prices, then the receipt discount, marked manual.
export function withExactTotal(state: CartState, plan: ExactTotalPlan, ids: IdSource): CartState {
  const priced = updateItems(
    state,
    plan.prices.map(({ id, price }) => ({ id, patch: { price } })),
  );
  return setReceiptDetails(setDiscount(priced, plan.receiptDiscount), { manualReceiptDiscount: true }, ids);
}
