import { useQuery } from '@tanstack/react-query';
import { useClientCore } from '../../core';
import type { EmployeeAccount, PositionRole } from '../../core/auth/accounts';

export interface StaffMember {
  id: string;
  name: string;
}

// The shop's employees holding a position ("Курьер" on the receipt, the seller of a quick
// receipt), by name. Without the backend the list is empty and the receipt goes without.
export function useStaff(position: PositionRole): { members: StaffMember[]; loading: boolean } {
  const core = useClientCore();
  const query = useQuery({
    queryKey: ['pos-accounts'],
    queryFn: () => core.authApi.getUsers(),
    select: (accounts: EmployeeAccount[]) =>
      accounts
        .filter((account) => account.positionRoles.includes(position))
        .map((account) => ({ id: account.id, name: account.name }))
        .sort((a, b) => a.name.localeCompare(b.name, 'ru')),
    staleTime: 5 * 60_000,
  });
  return { members: query.data ?? [], loading: query.isPending };
}
