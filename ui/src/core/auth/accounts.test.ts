import { describe, expect, it } from 'vitest';
import { mapAccounts } from './accounts';

const media = (address: unknown) => (typeof address === 'string' ? address : '');

describe('employee accounts', () => {
  it('drops inactive accounts and reads position roles from the meta keys', () => {
    const accounts = mapAccounts(
      [
        { id: 1, name: 'Владелец', roleKey: 'owner', permissions: {} },
        { id: 2, name: 'Флорист', roleKey: 'florist', branchId: 7, branchIds: [7, 8], permissions: { 'pos.enabled': true, 'meta.user_type.florist': true, 'meta.user_type.packer': 'true', 'approval.pos.bouquets.writeOff': true } },
        { id: 3, name: 'Уволен', active: false },
        { id: 4, name: 'Отключён', status: 'inactive' },
      ],
      media,
    );
    expect(accounts.map((account) => account.id)).toEqual(['1', '2']);
    expect(accounts[0]).toMatchObject({ role: 'owner', positionRoles: ['seller', 'florist', 'packer', 'courier'], adminApprovalPermissions: [] });
    expect(accounts[1]).toMatchObject({ role: 'florist', positionRoles: ['florist'], storeId: '7', branchIds: ['7', '8'], adminApprovalPermissions: ['pos.bouquets.writeOff'] });
  });
});
