import { buildCapabilities, isOwner, type Capabilities } from '../../domain/capabilities';
import { asRecord, isActiveRecord, mapBranch, text, type Branch } from '../registers/records';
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
    id: text(raw.id),
    name: text(raw.name),
    role,
    roleKey: text(raw.roleKey),
    roleName: text(raw.roleName),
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
    id: text(raw.id),
    orgCode: text(raw.orgCode),
    brandName: text(raw.brandName),
    legalName: text(raw.legalName),
    organizationName: text(raw.organizationName ?? raw.name),
    status: text(raw.status),
    subscriptionStatus: text(raw.subscriptionStatus),
    timezone: text(raw.timezone),
    currency: text(raw.currency),
    screenBranding: { logoUrl: media(branding.logoUrl), backgroundUrl: media(branding.backgroundUrl) },
  };
}

function normalizeRegister(value: unknown, branch: Branch | null, media: MediaResolver): SessionRegister | null {
  const raw = asRecord(value);
  if (Object.keys(raw).length === 0) {
    return null;
  }
  const storeId = text(raw.storeId) || text(raw.branchId) || (branch?.id ?? '');
  return {
    ...raw,
    id: text(raw.id),
    name: text(raw.name),
    storeId,
    code: text(raw.code),
    photoUrl: media(text(raw.photoUrl ?? raw.photo_url).trim()),
    logoUrl: media(text(raw.logoUrl ?? raw.logo_url).trim()),
  };
}

export function normalizeSession(value: unknown, media: MediaResolver = (address) => text(address)): PosSession {
  const raw = asRecord(value);
  const branchRaw = asRecord(raw.branch);
  const branch = Object.keys(branchRaw).length > 0 ? mapBranch(branchRaw) : null;
  const device = asRecord(raw.device);
  const lockedAt = text(device.lockedAt);
  return {
    posSessionId: text(raw.posSessionId),
    expiresAt: text(raw.expiresAt),
    user: normalizeUser(raw.user, media),
    organization: normalizeOrganization(raw.organization, media),
    branch,
    register: normalizeRegister(raw.register, branch, media),
    systemBehavior: normalizeSystemBehavior(raw.systemBehavior),
    device: lockedAt ? { id: text(device.id), lockedAt } : { id: text(device.id) },
  };
}

function usableStatus(status: unknown): boolean {
  const value = text(status).trim().toLowerCase();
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
