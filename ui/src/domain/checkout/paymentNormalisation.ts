import { toMoney } from '../money/money';

// The last check on a sale's payments before it is sent or queued, and again when a queued sale
// or return is flushed: the base amounts must add up to the total.
export interface NormalisablePayment {
  amount: number;
  currency?: string | null;
  amountBase?: number | null;
  exchangeRate?: number | null;
}

function isBaseCurrency(currency: string | null | undefined): boolean {
  return !currency || currency.trim().toUpperCase() === 'UZS';
}

function baseOf(payment: NormalisablePayment): number {
  const base = payment.amountBase;
  return typeof base === 'number' && Number.isFinite(base) ? base : payment.amount;
}

// A single line whose base amount is off by more than the tolerance is revalued at the total:
// a sum line that pays exactly the total at rate 1; a foreign line at the rate its own amount
// implies, when that rate reproduces the total closely enough.
//
// Only a single line is revalued. In a split payment a foreign line pays its own share, not the
// total, and revaluing it at the total would record more money than was taken.
function revalueSingleLine<T extends NormalisablePayment>(payment: T, total: number, tolerance: number): T {
  const amount = toMoney(payment.amount);
  const base = toMoney(baseOf(payment));
  if (Math.abs(base - total) <= tolerance) {
    return payment;
  }
  if (isBaseCurrency(payment.currency)) {
    return amount === total ? { ...payment, amountBase: total, exchangeRate: 1 } : payment;
  }
  if (amount <= 0) {
    return payment;
  }
  // The rate comes from the amount as given: 7.99 $ must not be valued as 8 $.
  const rate = toMoney(total / payment.amount);
  if (rate > 0 && Math.abs(payment.amount * rate - total) <= Math.max(tolerance, toMoney(total * 0.002))) {
    return { ...payment, amountBase: total, exchangeRate: rate };
  }
  return payment;
}

export function normalisePayments<T extends NormalisablePayment>(payments: readonly T[], total: number): T[] {
  const target = toMoney(total);
  const lines = payments.map((payment) => ({ ...payment }));
  if (target <= 0 || lines.length === 0) {
    return lines;
  }
  const tolerance = Math.max(2, toMoney(target * 0.001));

  if (lines.length === 1 && lines[0]) {
    const line = revalueSingleLine(lines[0], target, tolerance);
    // A single cash line with change keeps the tendered amount and carries the total as base.
    return Math.abs(baseOf(line) - target) > 1 ? [{ ...line, amountBase: target }] : [line];
  }

  // Several lines: a rounding gap of a few sum goes to the last line.
  const sum = lines.reduce((total, line) => total + baseOf(line), 0);
  const difference = toMoney(target - sum);
  const last = lines[lines.length - 1];
  if (last && difference !== 0 && Math.abs(difference) <= Math.max(2, toMoney(target * 0.001), lines.length)) {
    lines[lines.length - 1] = { ...last, amountBase: toMoney(baseOf(last) + difference) };
  }
  return lines;
}
