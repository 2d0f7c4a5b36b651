import {
  BASE_CURRENCY,
  configuredRate,
  formatMoney,
  normaliseCurrency,
  roundInCurrency,
  type CurrencyCode,
  type CurrencyConfig,
} from '../money/currency';
import { spreadProportionally } from '../pricing/currencyTotals';
import type { Sale, SalePayment } from '../checkout/saleRecord';
import { isWithin, type Period } from './period';
import { goodsTotal, paymentBucket, returnRegister } from './shiftFigures';
import { PAYMENT_BUCKETS, zeroBuckets, type PaymentBucket } from './shiftRecord';

// With several currencies the shift screen shows every amount per currency ("120 000 сум · $15").

export type CurrencyAmounts = Record<PaymentBucket | 'total' | 'refunds', number>;
export type PerCurrency<T> = Partial<Record<CurrencyCode, T>>;

function emptyAmounts(): CurrencyAmounts {
  return { ...zeroBuckets(), total: 0, refunds: 0 };
}

function amountsFor(figures: PerCurrency<CurrencyAmounts>, currency: CurrencyCode): CurrencyAmounts {
  const existing = figures[currency];
  if (existing) {
    return existing;
  }
  const created = emptyAmounts();
  figures[currency] = created;
  return created;
}

// A payment in its own currency: its base amount at its own rate, or the amount as typed when
// the rate is unusable.
export function paymentInOwnCurrency(payment: Pick<SalePayment, 'amount' | 'amountBase' | 'exchangeRate' | 'currency'>): number {
  const currency = normaliseCurrency(payment.currency);
  if (currency === BASE_CURRENCY) {
    return payment.amountBase;
  }
  const usable = Number.isFinite(payment.exchangeRate) && payment.exchangeRate > 0 && Number.isFinite(payment.amountBase);
  return roundInCurrency(usable ? payment.amountBase / payment.exchangeRate : payment.amount, currency);
}

// A sale's goods total split over its lines' currencies, in proportion to the lines' totals.
function goodsByCurrency(sale: Sale, config: CurrencyConfig): Array<[CurrencyCode, number]> {
  const goods = goodsTotal(sale);
  if (sale.items.length === 0) {
    return [[sale.currency, goods]];
  }
  const shares = spreadProportionally(
    goods,
    sale.items.map((item) => Math.max(0, item.total)),
    sale.items.map(() => goods),
  );
  return sale.items.map((item, index) => {
    const currency = item.currency ?? sale.currency;
    const share = shares[index] ?? 0;
    if (currency === BASE_CURRENCY) {
      return [currency, share];
    }
    const rate = item.exchangeRate && item.exchangeRate > 0 ? item.exchangeRate : configuredRate(currency, config);
    return [currency, roundInCurrency(share / rate, currency)];
  });
}

export function periodTotalsByCurrency(
  sales: readonly Sale[],
  registerId: string,
  period: Period,
  config: CurrencyConfig,
): PerCurrency<CurrencyAmounts> {
  const figures: PerCurrency<CurrencyAmounts> = {};
  for (const sale of sales) {
    if (sale.registerId === registerId && isWithin(period, sale.createdAt)) {
      for (const [currency, amount] of goodsByCurrency(sale, config)) {
        amountsFor(figures, currency).total += amount;
      }
      for (const payment of sale.payments) {
        const bucket = paymentBucket(payment);
        if (bucket) {
          amountsFor(figures, payment.currency)[bucket] += paymentInOwnCurrency(payment);
        }
      }
    }
    for (const saleReturn of sale.returns) {
      if (returnRegister(sale, saleReturn) !== registerId || !isWithin(period, saleReturn.createdAt)) {
        continue;
      }
      if (saleReturn.payments.length === 0) {
        const base = amountsFor(figures, BASE_CURRENCY);
        base.refunds += saleReturn.total;
        base.cash -= saleReturn.total;
      }
      for (const payment of saleReturn.payments) {
        const amount = paymentInOwnCurrency(payment);
        const figuresOfCurrency = amountsFor(figures, payment.currency);
        // Bonus refunds are refunds, but no drawer or terminal money.
        figuresOfCurrency.refunds += amount;
        const bucket = paymentBucket(payment);
        if (bucket) {
          figuresOfCurrency[bucket] -= amount;
        }
      }
    }
  }
  for (const [currency, amounts] of Object.entries(figures) as Array<[CurrencyCode, CurrencyAmounts]>) {
    for (const key of [...PAYMENT_BUCKETS, 'total', 'refunds'] as const) {
      amounts[key] = roundInCurrency(amounts[key], currency);
    }
  }
  return figures;
}

// "120 000 сум · $15" in the given order. Currencies with nothing in them are left out, so a
// shop that took only sum is not shown "· $0 · 0 ₽"; with nothing at all it reads "0 сум".
export function formatPerCurrency(amounts: PerCurrency<number>, order: readonly CurrencyCode[]): string {
  const held = order.filter((currency) => roundInCurrency(amounts[currency] ?? 0, currency) !== 0);
  const parts = held.map((currency) => formatMoney(amounts[currency] ?? 0, currency));
  return parts.length > 0 ? parts.join(' · ') : formatMoney(0);
}

// One figure per currency out of the period's amounts ("Чистая выручка": total less refunds).
export function perCurrencyOf(
  figures: PerCurrency<CurrencyAmounts>,
  figure: (amounts: CurrencyAmounts) => number,
): PerCurrency<number> {
  const result: PerCurrency<number> = {};
  for (const [currency, amounts] of Object.entries(figures) as Array<[CurrencyCode, CurrencyAmounts]>) {
    result[currency] = roundInCurrency(figure(amounts), currency) || 0;
  }
  return result;
}
