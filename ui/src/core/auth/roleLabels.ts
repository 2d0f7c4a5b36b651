// How the sign-in steps name an employee's role.
export function roleLabel(user: { roleKey?: unknown; role?: unknown; roleName?: unknown } | null | undefined): string {
  const first = [user?.roleKey, user?.role, user?.roleName].find((value) => typeof value === 'string' && value !== '');
  switch (typeof first === 'string' ? first.toLowerCase() : '') {
    case 'owner':
      return 'Владелец';
    case 'org_admin':
    case 'admin':
      return 'Админ';
    case 'manager':
      return 'Управляющий';
    case 'cashier':
      return 'Кассир';
    case 'florist':
      return 'Флорист';
    case 'warehouse':
      return 'Склад';
    default:
      return 'Сотрудник';
  }
}
