import { roundHalfUp, roundTo } from './rounding';

// A whole number of sum.
export type Money = number;

export const QUANTITY_DECIMALS = 3;
export const MIN_QUANTITY = 0.001;

export function toMoney(value: number): Money {
  return Number.isFinite(value) ? roundHalfUp(value) : 0;
}

// Money that cannot go below zero: prices, discounts, delivery.
export function nonNegativeMoney(value: number): Money {
  return Math.max(0, toMoney(value));
}

export function sumMoney(values: Iterable<number>): Money {
  let total = 0;
  for (const value of values) {
    total += value;
  }
  return toMoney(total);
}

export function roundQuantity(quantity: number): number {
  return Number.isFinite(quantity) ? roundTo(quantity, QUANTITY_DECIMALS) : 0;
}

// A receipt quantity: three decimals and never below one gram or one thousandth of a piece.
export function normaliseQuantity(quantity: number): number {
  return Math.max(MIN_QUANTITY, roundQuantity(quantity));
}

// price × quantity, rounded to money. The quantity is taken in thousandths so that the
// product is exact before the one rounding.
export function multiplyMoney(price: number, quantity: number): Money {
  const thousandths = roundHalfUp(quantity * 1000);
  return roundHalfUp((price * thousandths) / 1000);
}

// Digits in groups of three separated by a plain blank, as Russian texts write numbers.
export function groupDigits(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
}

// "1 234 567 сум".
export function formatSum(amount: number): string {
  const rounded = toMoney(amount);
  const sign = rounded < 0 ? '-' : '';
  return `${sign}${groupDigits(String(Math.abs(rounded)))} сум`;
}

// A quantity with up to three decimals and a decimal comma: "2", "0,25", "1,125".
export function formatQuantity(quantity: number): string {
  const rounded = roundQuantity(quantity);
  const [whole = '0', fraction] = String(Math.abs(rounded)).split('.');
  const sign = rounded < 0 ? '-' : '';
  return fraction ? `${sign}${whole},${fraction}` : `${sign}${whole}`;
}
