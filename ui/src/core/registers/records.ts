// Branches (shops) and registers (tills) as the client keeps them, and the rules that decide
// which ones are offered.

import { asRecord, pick, textOr, type JsonRecord } from '../../domain/shared/json';

export interface Branch {
  id: string;
  name: string;
  address: string;
  allowNegativeStock: boolean;
  active: unknown;
  status: string;
  deletedAt: string | null;
}

export interface Register {
  id: string;
  name: string;
  code: string;
  storeId: string;
  photoUrl: string;
  logoUrl: string;
  hasPhoto: boolean;
  hasLogo: boolean;
  available: boolean;
  active: unknown;
  status: string;
  deletedAt: string | null;
}

export interface BranchSummary {
  totalBranches: number;
  accessibleBranches: number;
  reason: 'ok' | 'no_branches' | 'no_branch_access';
}

export interface RegisterSummary {
  totalActive: number;
  free: number;
  occupied: number;
  disabled: number;
  reason: 'ok' | 'no_registers' | 'all_occupied';
}

type Raw = JsonRecord;

const INACTIVE_STATUSES = new Set(['inactive', 'deleted', 'archived', 'removed', 'disabled']);
const FALSE_WORDS = new Set(['false', '0', 'no', 'off', 'inactive', 'disabled']);
const DELETED_WORDS = new Set(['true', '1', 'yes', 'deleted']);
const DELETED_AT_KEYS = ['deletedAt', 'deleted_at', 'archivedAt', 'archived_at', 'removedAt', 'removed_at'];
const ACTIVE_KEYS = ['active', 'isActive', 'is_active', 'enabled'];

function nonEmpty(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '' && value !== false;
}

export function isInactiveStatus(status: unknown): boolean {
  return typeof status === 'string' && INACTIVE_STATUSES.has(status.trim().toLowerCase());
}

function isFalseFlag(value: unknown): boolean {
  if (value === false || value === 0) return true;
  return typeof value === 'string' && FALSE_WORDS.has(value.trim().toLowerCase());
}

function isDeletedFlag(value: unknown): boolean {
  if (value === true) return true;
  if (typeof value === 'number') return value !== 0;
  return typeof value === 'string' && DELETED_WORDS.has(value.trim().toLowerCase());
}

// The activity rule, applied to branch and register records as they arrive from the backend.
export function isActiveRecord(value: unknown): boolean {
  const raw = asRecord(value);
  if (isInactiveStatus(raw.status)) return false;
  if (isFalseFlag(pick(raw, ...ACTIVE_KEYS))) return false;
  if (DELETED_AT_KEYS.some((key) => nonEmpty(raw[key]))) return false;
  if (isDeletedFlag(raw.deleted) || isDeletedFlag(raw.isDeleted)) return false;
  return true;
}

function deletedAt(raw: Raw, keys: readonly string[]): string | null {
  const value = pick(raw, ...keys);
  return nonEmpty(value) ? textOr(value) || String(value) : null;
}

export function mapBranch(value: unknown): Branch {
  const raw = asRecord(value);
  return {
    id: textOr(raw.id),
    name: textOr(raw.name),
    address: [textOr(raw.city).trim(), textOr(raw.address).trim()].filter(Boolean).join(', '),
    allowNegativeStock: raw.allowNegativeStock === true || raw.allow_negative_stock === true,
    active: pick(raw, ...ACTIVE_KEYS),
    status: textOr(raw.status),
    deletedAt: deletedAt(raw, ['deletedAt', 'deleted_at', 'archivedAt', 'archived_at']),
  };
}

export function mapRegister(value: unknown): Register {
  const raw = asRecord(value);
  const photoUrl = textOr(raw.photoUrl ?? raw.photo_url).trim();
  const logoUrl = textOr(raw.logoUrl ?? raw.logo_url).trim();
  const flag = (camel: unknown, snake: unknown, fallback: boolean) =>
    typeof camel === 'boolean' ? camel : typeof snake === 'boolean' ? snake : fallback;
  return {
    id: textOr(raw.id),
    name: textOr(raw.name),
    code: textOr(raw.code),
    storeId: textOr(pick(raw, 'branchId', 'branch_id', 'storeId', 'store_id')),
    photoUrl,
    logoUrl,
    hasPhoto: flag(raw.hasPhoto, raw.has_photo, photoUrl !== ''),
    hasLogo: flag(raw.hasLogo, raw.has_logo, logoUrl !== ''),
    available: raw.available === true,
    active: pick(raw, ...ACTIVE_KEYS),
    status: textOr(raw.status),
    deletedAt: deletedAt(raw, DELETED_AT_KEYS),
  };
}

export function activeBranches(list: unknown): Branch[] {
  return (Array.isArray(list) ? list : []).filter(isActiveRecord).map(mapBranch);
}

export function activeRegisters(list: unknown): Register[] {
  return (Array.isArray(list) ? list : []).filter(isActiveRecord).map(mapRegister);
}

// Offered for claiming: in the branch asked for, free for this device, and not switched off.
export function isFreeRegister(register: Register, branchId: string): boolean {
  return (
    register.storeId === branchId &&
    register.available &&
    register.active !== false &&
    !register.deletedAt &&
    !isInactiveStatus(register.status)
  );
}

function count(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : undefined;
}

export function branchAccess(answer: unknown): { branches: Branch[]; meta: BranchSummary } {
  const raw = asRecord(answer);
  const meta = asRecord(raw.meta);
  const branches = activeBranches(raw.branches);
  if (branches.length > 0) {
    return {
      branches,
      meta: {
        totalBranches: Math.max(branches.length, count(meta.totalBranches) ?? branches.length),
        accessibleBranches: branches.length,
        reason: 'ok',
      },
    };
  }
  if (meta.reason === 'no_branch_access') {
    return {
      branches,
      meta: { totalBranches: Math.max(1, count(meta.totalBranches) ?? 0), accessibleBranches: 0, reason: 'no_branch_access' },
    };
  }
  return { branches, meta: { totalBranches: 0, accessibleBranches: 0, reason: 'no_branches' } };
}

export function freeRegisterAvailability(answer: unknown, branchId: string): { registers: Register[]; meta: RegisterSummary } {
  const raw = asRecord(answer);
  const meta = asRecord(raw.meta);
  const registers = activeRegisters(raw.registers).filter((register) => isFreeRegister(register, branchId));
  const free = registers.length;
  const totalActive = Math.max(free, count(meta.totalActive) ?? free);
  const occupied = count(meta.occupied) ?? Math.max(0, totalActive - free);
  const disabled = count(meta.disabled) ?? 0;
  const reason = totalActive === 0 ? 'no_registers' : free === 0 ? 'all_occupied' : 'ok';
  return { registers, meta: { totalActive, free, occupied, disabled, reason } };
}

export type BranchDecision =
  | { kind: 'unavailable'; reason: BranchSummary['reason'] }
  | { kind: 'single'; branch: Branch }
  | { kind: 'choose'; branches: Branch[] };

export function decideBranch(access: { branches: Branch[]; meta: BranchSummary }): BranchDecision {
  const [first, ...rest] = access.branches;
  if (!first) {
    return { kind: 'unavailable', reason: access.meta.reason };
  }
  return rest.length === 0 ? { kind: 'single', branch: first } : { kind: 'choose', branches: access.branches };
}
