import { formatSum, toMoney, type Money } from '../money/money';
import type { PaymentLine } from './paymentLine';
import { isPaymentLineMethod } from './paymentMethodList';

// Handing out a ready order through the till: the order fixes the lines; the cashier takes what
// is left to pay, and the prepayment is sent along so the sale adds up to the order's total.

export interface ReadyOrder {
  id: string;
  number: string;
  status: string;
  total: Money;
  prepaid: Money;
  remaining: Money | null;
  paymentStatus: string;
  paymentMethod: string;
  // Payments recorded when the order was prepaid.
  payments: PaymentLine[];
}

export function orderAmountDue(order: Pick<ReadyOrder, 'total' | 'prepaid' | 'remaining' | 'paymentStatus'>): Money {
  if (order.paymentStatus === 'paid') {
    return 0;
  }
  const remaining = order.remaining ?? order.total - order.prepaid;
  return Math.max(0, Math.min(order.total, remaining));
}

export function orderDueLabel(order: Pick<ReadyOrder, 'number'>): string {
  return `Остаток по заказу ${order.number}`;
}

const sumBase = (lines: readonly PaymentLine[]) => toMoney(lines.reduce((sum, line) => sum + line.amountBase, 0));

// The order's payment method for its prepayment: never "mixed", cash when unknown.
function prepaymentMethod(order: ReadyOrder): PaymentLine['method'] {
  return isPaymentLineMethod(order.paymentMethod) ? order.paymentMethod : 'cash';
}

export type OrderPaymentsResult = { ok: true; payments: PaymentLine[] } | { ok: false; error: string };

export function reconcileOrderPayments(order: ReadyOrder, newPayments: readonly PaymentLine[]): OrderPaymentsResult {
  const tolerance = Math.max(2, toMoney(order.total * 0.001));
  const due = orderAmountDue(order);
  const paid = sumBase(newPayments);
  if (Math.abs(paid - due) > Math.max(tolerance, newPayments.length)) {
    return { ok: false, error: `Сумма к оплате по заказу изменилась. Ожидалось ${formatSum(due)}, получено ${formatSum(paid)}.` };
  }
  let prepayment: PaymentLine[] = [];
  if (order.prepaid > 0) {
    const recorded = order.payments;
    const matches = recorded.length > 0 && Math.abs(sumBase(recorded) - order.prepaid) <= Math.max(tolerance, recorded.length);
    prepayment = matches
      ? [...recorded]
      : [
          {
            method: prepaymentMethod(order),
            methodCode: prepaymentMethod(order),
            methodLabel: '',
            paymentMethodId: null,
            amount: order.prepaid,
            currency: 'UZS',
            amountBase: order.prepaid,
            exchangeRate: 1,
          },
        ];
  }
  const payments = [...prepayment, ...newPayments];
  const sum = sumBase(payments);
  if (Math.abs(sum - order.total) > Math.max(tolerance, payments.length)) {
    return { ok: false, error: `Сумма оплат (${formatSum(sum)}) не совпадает с суммой заказа (${formatSum(order.total)}).` };
  }
  return { ok: true, payments };
}
