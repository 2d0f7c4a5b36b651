import { act, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { addProduct } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { productFixture } from '../../domain/cart/testing';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession, fakeBackend, type FakeAnswer } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { SalesPage } from './SalesPage';

const ROSE = productFixture({ id: 501, name: 'Роза', price: 15_000, stock: 10 });
const TULIP = productFixture({ id: 502, name: 'Тюльпан', price: 9_000, stock: 10 });
const CASHIER = (permissions: Record<string, boolean>) => ({ id: '21', name: 'Азиз', roleKey: 'cashier', permissions: { 'pos.enabled': true, ...permissions } });

// A cashier's till with a rose and a tulip on the receipt. The backend says the line deletion
// needs an administrator when `gated`; the test answers the gate itself.
function renderReceipt(permissions: Record<string, boolean>, gated: boolean, events: FakeAnswer = { body: {} }) {
  const backend = fakeBackend({
    'POST /telegram-reports/events': events,
    'GET /products': { body: { products: [], total: 0 } },
    'GET /categories': { body: { categories: [] } },
    'GET /payment-methods': { body: { paymentMethods: [] } },
    'GET /shifts/current': { body: { shift: null } },
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: CASHIER(permissions) })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const check = vi.fn(async (keys: string[]) => (gated ? keys : []));
  const gate = createApprovalGate({ id: login.user?.id ?? '21', adminApprovalSupported: true, adminApprovalPermissions: [] }, '3', {
    check,
    verify: async () => ({ approved: true }),
  });
  core.approval.set(gate);
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });
  for (const product of [ROSE, TULIP]) {
    cart.getState().attempt((state) => addProduct(state, product, {}, ids));
  }
  const view = renderScreen(
    <MemoryRouter>
      <SalesPage Checkout={() => null} />
    </MemoryRouter>,
    { core },
  );
  const names = () => cart.getState().items.map((line) => line.name);
  const reported = () => backend.calls.filter((call) => call.path === '/telegram-reports/events').map((call) => call.body);
  return { ...view, gate, check, names, reported };
}

const DELETE = 'pos.sales.deleteLine';

describe('deleting a receipt line', { timeout: 20_000 }, () => {
  it('from the row: the line stays while an administrator is asked, goes once approved, and comes back with "Вернуть"', async () => {
    const { user, gate, check, names } = renderReceipt({ [DELETE]: true }, true);
    await user.click(screen.getByRole('button', { name: 'Удалить Роза' }));
    await waitFor(() => expect(gate.current()?.request.permissions).toEqual([DELETE]));
    expect(check).toHaveBeenCalledWith([DELETE]);
    expect(names()).toEqual(['Тюльпан', 'Роза']);

    // Refused: nothing changes and the cashier hears why.
    act(() => gate.cancel());
    expect(await screen.findByRole('alert')).toHaveTextContent('Действие отменено');
    expect(names()).toEqual(['Тюльпан', 'Роза']);

    await user.click(screen.getByRole('button', { name: 'Удалить Роза' }));
    await waitFor(() => expect(gate.current()).not.toBeNull());
    expect(names()).toEqual(['Тюльпан', 'Роза']);
    await act(() => gate.submit('1234'));
    await waitFor(() => expect(names()).toEqual(['Тюльпан']));
    const toast = screen.getByText('Позиция удалена').closest('.toast');
    if (!(toast instanceof HTMLElement)) throw new Error('no undo toast');
    expect(toast).toHaveTextContent('Роза');

    await user.click(within(toast).getByRole('button', { name: 'Вернуть' }));
    expect(names()).toEqual(['Тюльпан', 'Роза']);
    expect(screen.getByRole('button', { name: 'Изменить позицию Роза' })).toBeInTheDocument();
  });

  it('from the line editor: the editor stays open until approved, then closes with the line gone', async () => {
    const { user, gate, names } = renderReceipt({ [DELETE]: true, 'pos.sales.changeQuantity': true }, true);
    await user.click(screen.getByRole('button', { name: 'Изменить позицию Тюльпан' }));
    const editor = await screen.findByRole('dialog', { name: 'Тюльпан' });
    await user.click(within(editor).getByRole('button', { name: 'Удалить позицию' }));
    await waitFor(() => expect(gate.current()?.request.permissions).toEqual([DELETE]));
    expect(names()).toEqual(['Тюльпан', 'Роза']);
    expect(screen.getByRole('dialog', { name: 'Тюльпан' })).toBeInTheDocument();

    await act(() => gate.submit('1234'));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Тюльпан' })).toBeNull());
    expect(names()).toEqual(['Роза']);
    expect(screen.getByText('Позиция удалена')).toBeInTheDocument();
  });

  it('a role without the right is refused without asking anyone; a role the gate lets through deletes at once', async () => {
    const refused = renderReceipt({}, true);
    await refused.user.click(screen.getByRole('button', { name: 'Удалить Роза' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Удаление недоступноУ должности нет права удалять позицию из чека.');
    expect(refused.check).not.toHaveBeenCalled();
    expect(refused.names()).toEqual(['Тюльпан', 'Роза']);
    refused.unmount();

    const free = renderReceipt({ [DELETE]: true }, false);
    await free.user.click(screen.getByRole('button', { name: 'Удалить Роза' }));
    await waitFor(() => expect(free.names()).toEqual(['Тюльпан']));
    expect(free.gate.current()).toBeNull();
  });
});

describe('control events of the open receipt', { timeout: 20_000 }, () => {
  it('a deleted line is reported with its net; a report the backend refuses changes nothing for the cashier', async () => {
    const { user, names, reported } = renderReceipt({ [DELETE]: true }, false, { status: 500, body: { error: 'недоступно' } });
    await user.click(screen.getByRole('button', { name: 'Удалить Роза' }));
    await waitFor(() => expect(reported()).toHaveLength(1));
    expect(reported()[0]).toEqual({
      eventType: 'receipt_item_deleted',
      details: {
        receiptNumber: 'Чек 1',
        productName: 'Роза',
        quantity: 1,
        amount: 15_000,
        currency: 'UZS',
        branchId: '2',
        registerId: '3',
        note: 'Позиция удалена кассиром из открытого чека',
        idempotencyKey: expect.stringMatching(/^receipt:Чек 1:item:product-501-\d+-\w+:deleted:\d{13}$/) as unknown,
      },
    });
    expect(names()).toEqual(['Тюльпан']);
    expect(screen.getByText('Позиция удалена')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('clearing a receipt reports how many lines went and its total', async () => {
    const { user, names, reported } = renderReceipt({}, false);
    await user.click(screen.getByRole('button', { name: 'Очистить чек' }));
    await user.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Очистить' }));
    await waitFor(() => expect(reported()).toHaveLength(1));
    expect(names()).toEqual([]);
    expect(reported()[0]).toMatchObject({
      eventType: 'receipt_cleared',
      details: {
        receiptNumber: 'Чек 1',
        amount: 24_000,
        currency: 'UZS',
        note: 'Чек очищен до продажи · удалено позиций: 2',
        idempotencyKey: expect.stringMatching(/^receipt:Чек 1:cleared:\d{13}$/) as unknown,
      },
    });
    expect(screen.getByRole('button', { name: 'Очистить чек' })).toBeDisabled();
  });
});
