import type { Customer } from '../../domain/customer/customer';

// The picker's search: a lower-cased substring of the name, phone, group, loyalty card number,
// addresses, notes or source.
function haystack(customer: Customer): string {
  return [customer.name, customer.phone, customer.groupName, customer.loyaltyCardNumber, ...customer.addresses, customer.notes, customer.source]
    .join('\u0001')
    .toLowerCase();
}

export function searchCustomers(customers: readonly Customer[], query: string): Customer[] {
  const needle = query.trim().toLowerCase();
  return needle === '' ? [...customers] : customers.filter((customer) => haystack(customer).includes(needle));
}
