import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG, type CurrencyCode } from '../money/currency';
import { BONUS_KIND, buildPaymentLine, kindOfMethod, type PaymentContext, type PaymentKind } from './paymentLine';
import { BUILT_IN_PAYMENT_METHODS } from './paymentMethods';
import { convertPaymentLines } from './paymentCurrency';
import type { PaymentWindowState } from './paymentWindow';

const [cash, uzcard] = BUILT_IN_PAYMENT_METHODS.map(kindOfMethod) as [PaymentKind, PaymentKind];
// 126 000 sum of goods in sum; a dollar is 12 600 sum.
const config = { ...DEFAULT_CURRENCY_CONFIG, multiCurrencyEnabled: true, rates: { ...DEFAULT_CURRENCY_CONFIG.rates, USD: 12_600 } };
const context: PaymentContext = { config, totals: [{ currency: 'UZS', baseAmount: 126_000, amount: 126_000, rate: 1 }], total: 126_000 };
const window = (lines: Array<[PaymentKind, number, CurrencyCode]>): PaymentWindowState => ({
  splitMode: false,
  lines: lines.map(([kind, amount, currency]) => buildPaymentLine(kind, amount, currency, context)),
  selectedIndex: 0,
  typedAmount: null,
});
const shown = (state: PaymentWindowState) => state.lines.map((line) => [line.methodCode, line.amount, line.currency, line.amountBase]);

describe('the payment currency', () => {
  it.each([
    ['the whole total in sum becomes the whole total in dollars', window([[cash, 126_000, 'UZS']]), 'USD', [['cash', 10, 'USD', 126_000]]],
    ['cash tendered above the total still covers just the total', window([[cash, 150_000, 'UZS']]), 'USD', [['cash', 10, 'USD', 126_000]]],
    [
      'a part moves at the rate; bonuses stay in sum',
      window([
        [uzcard, 63_000, 'UZS'],
        [BONUS_KIND, 63_000, 'UZS'],
      ]),
      'USD',
      [
        ['uzcard', 5, 'USD', 63_000],
        ['bonus', 63_000, 'UZS', 63_000],
      ],
    ],
    ['and back to sum', window([[cash, 10, 'USD']]), 'UZS', [['cash', 126_000, 'UZS', 126_000]]],
  ] as const)('%s', (_name, state, currency, expected) => {
    expect(shown(convertPaymentLines(state, currency, context))).toEqual(expected);
  });
});
