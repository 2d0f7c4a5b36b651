import { describe, expect, it } from 'vitest';
import { branchAccess, decideBranch, freeRegisterAvailability, isActiveRecord, mapBranch, mapRegister } from './records';

describe('activity rule', () => {
  it.each([
    [{}, true],
    [{ status: ' Disabled ' }, false],
    [{ status: 'archived' }, false],
    [{ status: 'open' }, true],
    [{ active: false }, false],
    [{ active: 0 }, false],
    [{ isActive: 'off' }, false],
    [{ active: true, is_active: false }, true], // the first present flag decides
    [{ enabled: 'no' }, false],
    [{ deleted_at: '2026-01-01' }, false],
    [{ removedAt: '' }, true],
    [{ deleted: 1 }, false],
    [{ isDeleted: 'deleted' }, false],
    [{ deleted: 'no' }, true],
  ])('%j → %s', (record, active) => {
    expect(isActiveRecord(record)).toBe(active);
  });
});

describe('mapping', () => {
  it('joins city and address and reads either spelling of the stock flag', () => {
    expect(mapBranch({ id: 4, name: 'Центр', city: 'Ташкент', address: ' ул. Навои 5 ', allow_negative_stock: true })).toMatchObject({
      id: '4',
      address: 'Ташкент, ул. Навои 5',
      allowNegativeStock: true,
    });
  });

  it('takes the branch id from any of its names and derives the photo flags', () => {
    expect(mapRegister({ id: 9, store_id: 2, photo_url: ' /p.jpg ', hasLogo: true })).toMatchObject({
      id: '9',
      storeId: '2',
      photoUrl: '/p.jpg',
      hasPhoto: true,
      hasLogo: true,
      available: false,
    });
  });
});

describe('branch access', () => {
  it.each([
    ['one active, one archived', { branches: [{ id: 1, name: 'A' }, { id: 2, name: 'B', status: 'archived' }] }, { totalBranches: 1, accessibleBranches: 1, reason: 'ok' }, 'single'],
    ['total from meta when larger', { branches: [{ id: 1 }, { id: 2 }], meta: { totalBranches: 5 } }, { totalBranches: 5, accessibleBranches: 2, reason: 'ok' }, 'choose'],
    ['no access, total 0', { branches: [], meta: { reason: 'no_branch_access', totalBranches: 0 } }, { totalBranches: 1, accessibleBranches: 0, reason: 'no_branch_access' }, 'unavailable'],
    ['no access, total 3', { branches: [], meta: { reason: 'no_branch_access', totalBranches: 3 } }, { totalBranches: 3, accessibleBranches: 0, reason: 'no_branch_access' }, 'unavailable'],
    ['none at all', { branches: [{ id: 1, active: false }] }, { totalBranches: 0, accessibleBranches: 0, reason: 'no_branches' }, 'unavailable'],
  ])('%s', (_name, answer, meta, decision) => {
    const access = branchAccess(answer);
    expect(access.meta).toEqual(meta);
    expect(decideBranch(access).kind).toBe(decision);
  });
});

describe('free registers', () => {
  const reg = (id: number, extra: Record<string, unknown> = {}) => ({ id, name: 'Касса ' + id, branchId: 1, available: true, ...extra });

  it.each([
    ['one of two is not available; occupied from totalActive', { registers: [reg(1), reg(2, { available: false })], meta: { totalActive: 5 } }, ['1'], { totalActive: 5, free: 1, occupied: 4, disabled: 0, reason: 'ok' }],
    ['"available" must be exactly true', { registers: [reg(1, { available: 'true' })] }, [], { totalActive: 0, free: 0, occupied: 0, disabled: 0, reason: 'no_registers' }],
    ['another branch, a disabled status', { registers: [reg(1, { branchId: 2 }), reg(3, { status: 'Disabled ' })] }, [], { totalActive: 0, reason: 'no_registers' }],
    ['all occupied', { registers: [], meta: { totalActive: 2, occupied: 2, disabled: 1 } }, [], { totalActive: 2, free: 0, occupied: 2, disabled: 1, reason: 'all_occupied' }],
  ])('%s', (_name, answer, ids, meta) => {
    const availability = freeRegisterAvailability(answer, '1');
    expect(availability.registers.map((register) => register.id)).toEqual(ids);
    expect(availability.meta).toMatchObject(meta);
  });
});
