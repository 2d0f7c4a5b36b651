import { act, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import { renderScreen, testCore } from '../../test/render';
import { AdminApprovalDialog } from './AdminApprovalDialog';

function setup(verify = vi.fn(async () => ({ token: 'appr-1' }))) {
  const core = testCore();
  const gate = createApprovalGate({ id: '5', adminApprovalSupported: true, adminApprovalPermissions: [] }, '3', { check: async (p) => p, verify });
  act(() => core.approval.set(gate));
  const view = renderScreen(<AdminApprovalDialog />, { core });
  return { ...view, gate, verify };
}

describe('administrator approval dialog', () => {
  it('names the actions, needs at least 4 characters, and answers with the token', async () => {
    const { user, gate, verify } = setup();
    let answer: Promise<string> = Promise.resolve('');
    act(() => {
      answer = gate.requestApproval({ permissions: ['pos.sales.refund', 'pos.shift.close'], local: false, requestHash: 'h' });
    });
    expect(await screen.findByRole('dialog', { name: 'Подтверждение администратора' })).toBeInTheDocument();
    expect(screen.getByText('Возврат продажи · Закрытие смены')).toBeInTheDocument();

    const confirm = screen.getByRole('button', { name: 'Подтвердить' });
    await user.type(screen.getByLabelText('Пароль администратора'), '123');
    expect(confirm).toBeDisabled();
    await user.type(screen.getByLabelText('Пароль администратора'), '4');
    expect(confirm).toBeEnabled();
    await user.click(confirm);

    await expect(answer).resolves.toBe('appr-1');
    expect(verify).toHaveBeenCalledWith({ permissions: ['pos.sales.refund', 'pos.shift.close'], local: false, requestHash: 'h', password: '1234' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the dialog open with the backend message after a wrong password; Escape cancels', async () => {
    const { user, gate } = setup(vi.fn(async () => Promise.reject(new Error('Неверный пароль администратора'))));
    let outcome: Promise<string> = Promise.resolve('');
    act(() => {
      outcome = gate.requestApproval('pos.app.close').then(
        () => 'approved',
        (error: Error) => error.message,
      );
    });
    await user.type(await screen.findByLabelText('Пароль администратора'), 'wrong-pass');
    await user.click(screen.getByRole('button', { name: 'Подтвердить' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Неверный пароль администратора');

    await user.keyboard('{Escape}');
    expect(await outcome).toBe('Действие отменено: пароль администратора не введён.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('accepts at most 128 characters', async () => {
    const { gate } = setup();
    act(() => void gate.requestApproval('pos.app.close').catch(() => {}));
    const field = await screen.findByLabelText<HTMLInputElement>('Пароль администратора');
    expect(field.maxLength).toBe(128);
  });
});
