import { describe, expect, it, vi } from 'vitest';
import { ApiConnectionError } from '../api/errors';
import { createApprovalGate, type ApprovalApi, type ApprovalUser } from './approvalGate';
import { mustReachBackendAtOnce, permissionsCaption } from './permissionLabels';

const cashier: ApprovalUser = { id: '5', adminApprovalSupported: true, adminApprovalPermissions: ['pos.sales.refund'] };

function api(overrides: Partial<ApprovalApi> = {}): ApprovalApi {
  return {
    check: vi.fn(async (permissions: string[]) => permissions),
    verify: vi.fn(async () => ({ token: 'appr-1' })),
    ...overrides,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('approval gate', () => {
  it('two requests open one after the other; cancelling the first leaves the second', async () => {
    const gate = createApprovalGate(cashier, '3', api());
    const first = gate.requestApproval({ permissions: ['pos.sales.refund'], local: false, requestHash: 'h' });
    const second = gate.requestApproval('pos.shift.close');
    expect(gate.current()?.request.permissions).toEqual(['pos.sales.refund']);

    gate.cancel();
    await expect(first).rejects.toThrow('Действие отменено: пароль администратора не введён.');
    expect(gate.current()?.request).toEqual({ permissions: ['pos.shift.close'], local: true });

    await gate.submit('1234');
    await expect(second).resolves.toBe('appr-1');
    expect(gate.current()).toBeNull();
  });

  it.each([
    ['a token', { token: 't-9' }, true, 't-9'],
    ['a local yes without a token', { approved: true }, true, 'local-approved'],
  ])('answers with %s', async (_name, answer, local, token) => {
    const gate = createApprovalGate(cashier, '3', api({ verify: async () => answer }));
    const pending = gate.requestApproval({ permissions: ['pos.app.close'], local });
    await gate.submit('secret');
    await expect(pending).resolves.toBe(token);
  });

  it.each([
    ['an answer without a token', async () => ({ approved: true }), 'Сервер не подтвердил действие.'],
    ['a wrong password', async () => Promise.reject(new Error('Неверный пароль администратора')), 'Неверный пароль администратора'],
    ['a failure without a message', async () => Promise.reject(new Error('')), 'Не удалось проверить пароль.'],
  ])('keeps the dialog open after %s', async (_name, verify, message) => {
    const gate = createApprovalGate(cashier, '3', api({ verify }));
    void gate.requestApproval({ permissions: ['pos.sales.refund'], local: false });
    await expect(gate.submit('1234')).rejects.toThrow(message);
    expect(gate.current()).not.toBeNull();
  });

  it('a new employee or register answers everything waiting with nothing', async () => {
    const gate = createApprovalGate(cashier, '3', api());
    const waiting = [gate.requestApproval('pos.sales.refund'), gate.requestApproval('pos.shift.close')];
    gate.dispose();
    for (const request of waiting) {
      await expect(request).rejects.toThrow('Сеанс кассы изменился. Повторите действие.');
    }
    await expect(gate.requestApproval('pos.app.close')).rejects.toThrow('Окно подтверждения администратора недоступно.');
  });

  it.each([
    ['a user the backend offers no check for is never asked', { id: '1', adminApprovalSupported: false, adminApprovalPermissions: [] }, api(), ['pos.app.close'], false],
    ['offline, a permission outside the list passes', cashier, api({ check: async () => Promise.reject(new ApiConnectionError()) }), ['pos.app.close'], false],
  ])('%s', async (_name, user, gateApi, permissions, asked) => {
    const gate = createApprovalGate(user, '3', gateApi);
    await expect(gate.ensureApproved(user, permissions)).resolves.toBe(true);
    await settle();
    expect(gate.current() !== null).toBe(asked);
  });

  it('offline, a permission in the list fails with the connection error', async () => {
    const gate = createApprovalGate(cashier, '3', api({ check: async () => Promise.reject(new ApiConnectionError()) }));
    await expect(gate.ensureApproved(cashier, 'pos.sales.refund')).rejects.toBeInstanceOf(ApiConnectionError);
    await expect(gate.tryApproved(cashier, ['pos.sales.refund'])).resolves.toBe(false);
  });

  it('asks only for what the backend says needs approval', async () => {
    const gate = createApprovalGate(cashier, '3', api({ check: async () => ['pos.shift.close'] }));
    const approved = gate.ensureApproved(cashier, ['pos.shift.close', 'pos.shift.close', '', 'pos.sales.sell']);
    await settle();
    expect(gate.current()?.request).toEqual({ permissions: ['pos.shift.close'], local: true });
    await gate.submit('1234');
    await expect(approved).resolves.toBe(true);
  });
});

describe('labels and operations', () => {
  it('names permissions by their labels, unknown keys as they are', () => {
    expect(permissionsCaption(['pos.sales.refund', 'pos.custom.thing'])).toBe('Возврат продажи · pos.custom.thing');
  });

  it.each([
    ['createReturn', ['pos.sales.refund'], true],
    ['createReturn', ['pos.shift.close'], false],
    ['createSale', ['pos.print.receipt'], true],
    ['unknownOperation', ['pos.sales.refund'], false],
  ])('%s with %j must reach the backend at once: %s', (operation, list, expected) => {
    expect(mustReachBackendAtOnce(operation, list)).toBe(expected);
  });
});
