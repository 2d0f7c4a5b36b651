import type { Capabilities } from '../../domain/access/capabilities';
import { asList, asRecord, textOr } from '../../domain/shared/json';
import { isActiveRecord } from '../registers/records';
import { normalizeUser, type MediaResolver, type Role } from './sessionRecord';

export const POSITION_ROLES = ['seller', 'florist', 'packer', 'courier'] as const;
export type PositionRole = (typeof POSITION_ROLES)[number];

// An employee as the pickers see them (sellers, florists, packers, couriers).
export interface EmployeeAccount {
  id: string;
  name: string;
  role: Role;
  roleKey: string;
  roleName: string;
  positionRoles: PositionRole[];
  avatarUrl: string;
  login: string;
  storeId: string;
  branchIds: string[];
  registerId: string;
  permissions: Capabilities;
  adminApprovalSupported: boolean;
  adminApprovalPermissions: string[];
}

export function mapAccounts(list: unknown, media: MediaResolver): EmployeeAccount[] {
  return (Array.isArray(list) ? list : [])
    .filter((raw) => isActiveRecord(raw) && asRecord(raw).status !== 'inactive')
    .map((raw) => {
      const record = asRecord(raw);
      const user = normalizeUser(record, media)!;
      const map = asRecord(record.permissions);
      return {
        id: user.id,
        name: user.name,
        role: user.role,
        roleKey: user.roleKey,
        roleName: user.roleName,
        positionRoles: POSITION_ROLES.filter((role) => user.role === 'owner' || map['meta.user_type.' + role] === true),
        avatarUrl: user.avatarUrl,
        login: textOr(record.login),
        storeId: textOr(record.branchId),
        branchIds: asList(record.branchIds).map((id) => textOr(id)).filter(Boolean),
        registerId: textOr(record.registerId),
        permissions: user.permissions,
        adminApprovalSupported: user.adminApprovalSupported,
        adminApprovalPermissions: user.adminApprovalPermissions,
      };
    });
}
