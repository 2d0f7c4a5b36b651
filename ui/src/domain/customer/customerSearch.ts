import type { Customer } from './customer';

// Fewer typed digits than this are too common to mean a phone ("12" is in every number).
const MIN_PHONE_DIGITS = 3;

// A phone as its digits, without the international "00": "+998 90 123-45-67" and
// "00998901234567" are both 998901234567.
export function phoneDigits(text: string): string {
  return text.replace(/\D/g, '').replace(/^00/, '');
}

// The picker's text search: a lower-cased substring of the name, phone, group, loyalty card
// number, addresses, notes or source.
function haystack(customer: Customer): string {
  return [customer.name, customer.phone, customer.groupName, customer.loyaltyCardNumber, ...customer.addresses, customer.notes, customer.source]
    .join('\u0001')
    .toLocaleLowerCase('ru');
}

// A customer matches the text, or, when the query holds a phone fragment, the phone compared
// digit by digit whatever blanks, dashes or "+" either side was written with.
export function customerMatches(customer: Customer, query: string): boolean {
  const needle = query.trim().toLocaleLowerCase('ru');
  if (needle === '' || haystack(customer).includes(needle)) {
    return true;
  }
  const digits = phoneDigits(needle);
  return digits.length >= MIN_PHONE_DIGITS && phoneDigits(customer.phone).includes(digits);
}

export function searchCustomers(customers: readonly Customer[], query: string): Customer[] {
  return customers.filter((customer) => customerMatches(customer, query));
}
