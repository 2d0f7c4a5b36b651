import { buildCapabilities, isOwner, type Capabilities } from '../../domain/access/capabilities';
import { asRecord, textOr } from '../../domain/shared/json';
import { isActiveRecord, mapBranch, type Branch } from '../registers/records';
import { defaultSystemBehavior, normalizeSystemBehavior, type SystemBehavior } from './systemBehavior';

export type Role = 'owner' | 'admin' | 'manager' | 'warehouse' | 'florist' | 'cashier';

export interface PosUser {
  id: string;
  name: string;
  role: Role;
  roleKey: string;
  roleName: string;
  avatarUrl: string;
  permissions: Capabilities;
  adminApprovalSupported: boolean;
  adminApprovalPermissions: string[];
  [extra: string]: unknown;
}

export interface Organization {
  id: string;
  orgCode: string;
  brandName: string;
  legalName: string;
  organizationName: string;
  status: string;
  subscriptionStatus: string;
  timezone: string;
  currency: string;
  screenBranding: { logoUrl: string; backgroundUrl: string };
}

export interface SessionRegister {
  id: string;
  name: string;
  storeId: string;
  code: string;
  photoUrl: string;
  logoUrl: string;
}

export interface PosSession {
  posSessionId: string;
  expiresAt: string;
  user: PosUser | null;
  organization: Organization;
  branch: Branch | null;
  register: SessionRegister | null;
  systemBehavior: SystemBehavior;
  device: { id: string; lockedAt?: string };
}

// What a screen needs to work: who, where, and the organisation's switches.
export interface WorkingLogin {
  user: PosUser | null;
  store: Branch;
  register: SessionRegister;
  systemBehavior: SystemBehavior;
}

export type MediaResolver = (address: unknown) => string;

export function deriveRole(roleKey: unknown, role?: unknown): Role {
  const key = (typeof roleKey === 'string' && roleKey !== '' ? roleKey : typeof role === 'string' ? role : '')
    .trim()
    .toLowerCase();
  if (key === 'owner') return 'owner';
  if (key === 'org_admin' || key === 'admin') return 'admin';
  if (key === 'manager' || key === 'warehouse' || key === 'florist') return key;
  return 'cashier';
}

// Keys that need an administrator's password for this employee.
export function approvalPermissions(role: Role, permissionMap: unknown, listed: unknown): string[] {
  if (role === 'owner') {
    return [];
  }
  const map = asRecord(permissionMap);
  const keys = Object.keys(map);
  if (!keys.some((key) => key.startsWith('pos.')) && Array.isArray(listed)) {
    return listed.filter((entry): entry is string => typeof entry === 'string' && entry !== '');
  }
  return keys.filter((key) => key.startsWith('approval.') && map[key] === true).map((key) => key.slice('approval.'.length));
}

export function normalizeUser(value: unknown, media: MediaResolver): PosUser | null {
  const raw = asRecord(value);
  if (Object.keys(raw).length === 0) {
    return null;
  }
  const role = deriveRole(raw.roleKey, raw.role);
  const owner = isOwner({ role, roleKey: raw.roleKey, roleName: raw.roleName });
  return {
    ...raw,
    id: textOr(raw.id),
    name: textOr(raw.name),
    role,
    roleKey: textOr(raw.roleKey),
    roleName: textOr(raw.roleName),
    avatarUrl: media(raw.avatarUrl ?? raw.avatar_url),
    permissions: buildCapabilities(raw.permissions, owner),
    adminApprovalSupported: raw.adminApprovalSupported === true,
    adminApprovalPermissions: approvalPermissions(owner ? 'owner' : role, raw.permissions, raw.adminApprovalPermissions),
  };
}

function normalizeOrganization(value: unknown, media: MediaResolver): Organization {
  const raw = asRecord(value);
  const branding = asRecord(raw.screenBranding);
  return {
    id: textOr(raw.id),
    orgCode: textOr(raw.orgCode),
    brandName: textOr(raw.brandName),
    legalName: textOr(raw.legalName),
    organizationName: textOr(raw.organizationName ?? raw.name),
    status: textOr(raw.status),
    subscriptionStatus: textOr(raw.subscriptionStatus),
    timezone: textOr(raw.timezone),
    currency: textOr(raw.currency),
    screenBranding: { logoUrl: media(branding.logoUrl), backgroundUrl: media(branding.backgroundUrl) },
  };
}

function normalizeRegister(value: unknown, branch: Branch | null, media: MediaResolver): SessionRegister | null {
  const raw = asRecord(value);
  if (Object.keys(raw).length === 0) {
    return null;
  }
  const storeId = textOr(raw.storeId) || textOr(raw.branchId) || (branch?.id ?? '');
  return {
    ...raw,
    id: textOr(raw.id),
    name: textOr(raw.name),
    storeId,
    code: textOr(raw.code),
    photoUrl: media(textOr(raw.photoUrl ?? raw.photo_url).trim()),
    logoUrl: media(textOr(raw.logoUrl ?? raw.logo_url).trim()),
  };
}

export function normalizeSession(value: unknown, media: MediaResolver = (address) => textOr(address)): PosSession {
  const raw = asRecord(value);
  const branchRaw = asRecord(raw.branch);
  const branch = Object.keys(branchRaw).length > 0 ? mapBranch(branchRaw) : null;
  const device = asRecord(raw.device);
  const lockedAt = textOr(device.lockedAt);
  return {
    posSessionId: textOr(raw.posSessionId),
    expiresAt: textOr(raw.expiresAt),
    user: normalizeUser(raw.user, media),
    organization: normalizeOrganization(raw.organization, media),
    branch,
    register: normalizeRegister(raw.register, branch, media),
    systemBehavior: normalizeSystemBehavior(raw.systemBehavior),
    device: lockedAt ? { id: textOr(device.id), lockedAt } : { id: textOr(device.id) },
  };
}

function usableStatus(status: unknown): boolean {
  const value = textOr(status).trim().toLowerCase();
  return value === '' || value === 'active';
}

function usablePlace(record: { active: unknown; deletedAt: string | null; status: string } | Record<string, unknown>): boolean {
  const raw = record as Record<string, unknown>;
  return raw.active !== false && !raw.deletedAt && usableStatus(raw.status) && isActiveRecord(raw);
}

// A session is good for work only with a live organisation, branch and register.
export function workingLoginFrom(session: PosSession | null | undefined): WorkingLogin | null {
  if (!session?.branch || !session.register) {
    return null;
  }
  if (!usableStatus(session.organization.status)) {
    return null;
  }
  if (!usablePlace(session.branch) || !usablePlace(session.register as unknown as Record<string, unknown>)) {
    return null;
  }
  return {
    user: session.device.lockedAt ? null : session.user,
    store: session.branch,
    register: session.register,
    systemBehavior: session.systemBehavior,
  };
}

export { defaultSystemBehavior };
