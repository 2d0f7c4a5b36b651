import { describe, expect, it } from 'vitest';
import { normalisePayments, type NormalisablePayment } from './paymentNormalisation';

type Payment = NormalisablePayment & { method: string };

const usd = (amount: number, amountBase: number, method = 'cash'): Payment => ({ method, amount, currency: 'USD', amountBase, exchangeRate: 12600 });
const sum = (amount: number, method = 'cash', amountBase = amount): Payment => ({ method, amount, currency: 'UZS', amountBase, exchangeRate: 1 });

describe('payment normalisation', () => {
  it.each<[string, Payment[], number, Array<Partial<Payment>>]>([
    // A foreign line in a split payment pays its own share; it is never revalued at the whole total.
    ['5 USD (63 000) + 37 000 sum', [usd(5, 63000), sum(37000)], 100000, [{ amountBase: 63000, exchangeRate: 12600 }, { amountBase: 37000 }]],
    ['debt 5 USD + debt 37 000 sum', [usd(5, 63000, 'debt'), sum(37000, 'debt')], 100000, [{ amountBase: 63000, exchangeRate: 12600 }, { amountBase: 37000 }]],
    ['a single 8 USD valued 99 000 is revalued at the total', [usd(8, 99000)], 100000, [{ amount: 8, amountBase: 100000, exchangeRate: 12500 }]],
    ['a single cash line with change carries the total as base', [sum(50000)], 47000, [{ amount: 50000, amountBase: 47000 }]],
  ])('issue table: %s', (_name, payments, total, expected) => {
    const normalised = normalisePayments(payments, total);
    expect(normalised).toHaveLength(expected.length);
    expected.forEach((fields, index) => expect(normalised[index]).toMatchObject(fields));
  });

  it.each<[string, Payment[], number, Array<Partial<Payment>>]>([
    // Within tolerance the rate is not rewritten; only the base amount takes the total.
    ['8 USD valued 99 990 keeps its rate', [usd(8, 99990)], 100000, [{ amountBase: 100000, exchangeRate: 12600 }]],
    ['the rate comes from the amount as given', [usd(7.99, 90000)], 100000, [{ amountBase: 100000, exchangeRate: 12516 }]],
    ['a sum line of exactly the total gets rate 1', [{ ...sum(100000), amountBase: 95000, exchangeRate: 1.05 }], 100000, [{ amountBase: 100000, exchangeRate: 1 }]],
    ['a rounding gap goes to the last line', [sum(40000), sum(59999, 'card')], 100000, [{ amountBase: 40000 }, { amountBase: 60000 }]],
    ['a gap as large as the line count too', [sum(30000), sum(30000), sum(39997, 'card')], 100000, [{}, {}, { amountBase: 40000 }]],
    ['a real shortfall is left for the backend to refuse', [sum(40000), sum(50000, 'card')], 100000, [{ amountBase: 40000 }, { amountBase: 50000 }]],
    ['a line without a base amount counts its amount', [{ method: 'cash', amount: 100050 }], 100000, [{ amount: 100050, amountBase: 100000 }]],
    ['a free receipt changes nothing', [sum(5000)], 0, [{ amountBase: 5000 }]],
  ])('%s', (_name, payments, total, expected) => {
    const normalised = normalisePayments(payments, total);
    expected.forEach((fields, index) => expect(normalised[index]).toMatchObject(fields));
  });

  it('keeps other fields and leaves the input alone', () => {
    const payments = [{ ...usd(8, 99000), methodCode: 'cash', methodLabel: 'Наличные' }];
    const normalised = normalisePayments(payments, 100000);
    expect(normalised[0]).toMatchObject({ methodCode: 'cash', methodLabel: 'Наличные' });
    expect(payments[0]?.amountBase).toBe(99000);
  });

  it('changes nothing the second time', () => {
    const once = normalisePayments([usd(5, 63000), sum(36999, 'card')], 100000);
    expect(normalisePayments(once, 100000)).toEqual(once);
  });
});
