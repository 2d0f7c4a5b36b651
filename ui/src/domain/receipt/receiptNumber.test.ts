import { describe, expect, it } from 'vitest';
import { receiptNumberText } from './receiptNumber';

describe('receipt number', () => {
  it.each([
    ['#1002', 'sale-9', '1002'],
    ['A-17', '', 'A-17'],
    // Offline numbers give way to the id.
    ['local-5', 'local-sale-000123-7f3a-1', '123'],
    ['LOCAL-5', 'sale-88', '88'],
    ['', '', '—'],
    ['', '12345', '12345'],
    ['', 'local-sale-1700000123456', '123456'],
    ['', 'local-sale-0000000', '0'],
    ['', 'pos-ab12cd', 'AB12CD'],
    ['', 'a-0123456789', '456789'],
    ['', 'local-', 'LOCAL-'],
  ])('number %j and id %j print %j', (number, id, expected) => {
    expect(receiptNumberText({ number, id })).toBe(expected);
  });
});
