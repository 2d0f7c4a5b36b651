import { describe, expect, it } from 'vitest';
import { mapCustomer } from './customer';
import { phoneDigits, searchCustomers } from './customerSearch';

const CUSTOMERS = [
  mapCustomer({ id: 1, name: 'Дилноза Каримова', phone: '998901234567', groupName: 'Постоянные' }),
  mapCustomer({ id: 2, name: 'Алишер', phone: '+998 (93) 555-12-34', addresses: ['ул. Садовая, 1'] }),
  mapCustomer({ id: 3, name: 'Ёлка на заказ', phone: '', loyaltyCardNumber: 'VX-0042' }),
];
const ids = (query: string) => searchCustomers(CUSTOMERS, query).map((customer) => customer.id);

describe('customer search', () => {
  it.each<[string, string, string[]]>([
    ['empty text lists everyone', '  ', ['1', '2', '3']],
    ['a formatted phone finds the digits-only one', '+998 90 123-45-67', ['1']],
    ['digits find a formatted phone', '935551234', ['2']],
    ['a fragment from the middle of a number', '123-45', ['1']],
    ['an international 00 prefix is dropped', '00998 93 555', ['2']],
    ['a fragment shorter than 3 digits matches by text only', '+9 9', []],
    ['two digits still match the text', '12', ['1', '2']],
    ['a name in any case', 'дилноза', ['1']],
    ['a group, an address, a card', 'постоян', ['1']],
    ['an address', 'садовая', ['2']],
    ['a loyalty card', 'vx-004', ['3']],
    ['ё is kept as typed', 'ёлка', ['3']],
    ['nothing matches', 'Тюльпан', []],
  ])('%s', (_name, query, expected) => {
    expect(ids(query)).toEqual(expected);
  });

  it.each([
    ['+998 90 123-45-67', '998901234567'],
    ['00998901234567', '998901234567'],
    ['(90) 123', '90123'],
    ['', ''],
  ])('phone digits of %j are %j', (text, digits) => {
    expect(phoneDigits(text)).toBe(digits);
  });
});
