import { QueryClient } from '@tanstack/react-query';
import { screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { ShiftPage } from './ShiftPage';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const minutesAgo = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();
const cash = (amount: number) => ({ method: 'cash', methodCode: 'cash', amount, amountBase: amount, currency: 'UZS' });

// Register 3 of branch 2: the shift opened an hour ago with 300 000; the shift before it (two
// hours ago, the same day unless the test runs just after midnight) took 99 000.
const SHIFT = { id: 9, number: 2, status: 'open', openedAt: minutesAgo(60), closedAt: null, storeId: 2, registerId: 3, openingCash: 300_000 };
const SALES = [
  { id: 1, registerId: 3, createdAt: minutesAgo(120), total: 99_000, goodsTotal: 99_000, payments: [cash(99_000)] },
  { id: 2, registerId: 3, createdAt: minutesAgo(30), total: 252_401, goodsTotal: 252_401, payments: [cash(252_401)] },
];
// The drawer is balance 5; balance 6 is the shop's bank account.
const FINANCE = {
  categories: [],
  balances: [
    { id: 5, branchId: 2, name: 'Касса', balance: 0, currency: 'UZS', active: true },
    { id: 6, branchId: 2, name: 'Расчётный счёт', balance: 0, currency: 'UZS', active: true },
  ],
  operations: [
    { id: 1, type: 'income', toBalanceId: 5, branchId: 2, amount: 100_000, currency: 'UZS', amountBase: 100_000, operationAt: minutesAgo(20) },
    { id: 2, type: 'expense', fromBalanceId: 5, branchId: 2, amount: 30_000, currency: 'UZS', amountBase: 30_000, operationAt: minutesAgo(10) },
    { id: 3, type: 'expense', fromBalanceId: 6, branchId: 2, amount: 500_000, currency: 'UZS', amountBase: 500_000, operationAt: minutesAgo(10) },
  ],
};

function renderShift() {
  const backend = fakeBackend({
    'GET /shifts/current': { body: { shift: SHIFT } },
    'GET /sales': { body: { sales: SALES } },
    'GET /finance': { body: FINANCE },
    'GET /currency/config': { body: { config: null } },
    'GET /categories': { body: { categories: [] } },
    'GET /products': { body: { products: [], total: 0 } },
    'GET /clients': { body: { clients: [] } },
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return renderScreen(
    <MemoryRouter>
      <ShiftPage />
    </MemoryRouter>,
    { core, queryClient },
  );
}

describe('the shift screen', { timeout: 20_000 }, () => {
  it('opens on the current shift and expects its cash with the drawer’s cash in and out', async () => {
    const { user } = renderShift();
    expect(await screen.findByRole('radio', { name: 'Текущая смена', checked: true }, { timeout: 5000 })).toBeInTheDocument();
    // 300 000 + 252 401 + 100 000 − 30 000; the earlier shift's sale and the bank account's expense stay out.
    await waitFor(() => expect(screen.getByTestId('shift-expected')).toHaveTextContent('622 401 сум'), { timeout: 5000 });
    expect(screen.getByTestId('shift-bucket-cash')).toHaveTextContent('252 401 сум');

    await user.click(screen.getByRole('button', { name: 'Закрыть смену' }));
    const dialog = within(screen.getByRole('dialog'));
    expect(dialog.getByText('Ожидается 622 401 сум')).toBeInTheDocument();
    await user.type(dialog.getByRole('textbox', { name: 'Наличные на конец смены' }), '622000');
    expect(dialog.getByRole('status')).toHaveTextContent('Недостача 401 сум');
  });
});
