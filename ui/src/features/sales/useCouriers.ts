import { useQuery } from '@tanstack/react-query';
import { useClientCore } from '../../core';
import type { EmployeeAccount } from '../../core/auth/accounts';

export interface Courier {
  id: string;
  name: string;
}

// The shop's employees holding the courier position, for "Курьер" on the receipt. Without the
// backend the list is empty and the receipt goes without a courier.
export function useCouriers(): Courier[] {
  const core = useClientCore();
  const query = useQuery({
    queryKey: ['pos-accounts'],
    queryFn: () => core.authApi.getUsers(),
    select: (accounts: EmployeeAccount[]) =>
      accounts
        .filter((account) => account.positionRoles.includes('courier'))
        .map((account) => ({ id: account.id, name: account.name }))
        .sort((a, b) => a.name.localeCompare(b.name, 'ru')),
    staleTime: 5 * 60_000,
  });
  return query.data ?? [];
}
