import { cleanup, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { SalesPage } from './SalesPage';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const CUSTOMERS = [
  { id: 7, name: 'Дилноза Каримова', phone: '+998 90 123-45-67', bonuses: 5000, loyaltyCardNumber: '2000001', loyaltyBonusBalance: 15000, loyaltyDiscountPercent: 5 },
  { id: 8, name: 'Ирина Ким', phone: '+998 93 765-43-21', debtBalance: 12000 },
];
// 3 % off every receipt, and 3 % of it back as bonuses.
const RULES = [
  { id: 1, name: 'Всем 3 %', type: 'promotion', discountValue: 3 },
  { id: 2, name: 'Бонусы 3 %', type: 'bonus_campaign', discountValue: 3, priority: 200 },
];

function renderSales(backendAway: () => boolean = () => false) {
  const away = (answer: { body: unknown }) => () => {
    if (backendAway()) throw new TypeError('Failed to fetch');
    return answer;
  };
  const backend = fakeBackend({
    'GET /products': { body: { products: [{ id: '501', name: 'Роза Red Naomi', price: 100_000, stock: 10 }], total: 1 } },
    'GET /categories': { body: { categories: [] } },
    'GET /payment-methods': { body: { paymentMethods: [] } },
    'GET /shifts/current': { body: { shift: null } },
    'GET /clients': away({ body: { clients: CUSTOMERS } }),
    'GET /pos/loyalty': { body: { rules: RULES } },
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  core.approval.set(createApprovalGate(core.auth.getState().user, '3', core.approvalApi));
  const show = () =>
    renderScreen(
      <MemoryRouter>
        <SalesPage Checkout={() => null} />
      </MemoryRouter>,
      { core },
    );
  return { ...show(), cart: core.selling.cart, show };
}

describe('the customer on the sales screen', { timeout: 20_000 }, () => {
  it('is searched, attached with their discount and bonuses, and taken off again', async () => {
    const { user, cart } = renderSales();
    await user.click(await screen.findByRole('button', { name: /Роза Red Naomi/ }, { timeout: 5000 }));
    // Without a customer the shop's rule gives 3 %, and nothing accrues.
    await waitFor(() => expect(screen.getByTestId('receipt-discount')).toHaveTextContent('−3 000 сум'));
    expect(screen.queryByText('Начислится бонусов')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Клиент' }));
    const picker = await screen.findByRole('dialog', { name: 'Клиенты' });
    const list = await within(picker).findByRole('list', { name: 'Клиенты' });
    expect(within(list).getAllByRole('button')).toHaveLength(2);
    for (const [query, found] of [
      ['2000001', 'Дилноза Каримова'],
      ['765', 'Ирина Ким'],
      ['КИМ', 'Ирина Ким'],
    ]) {
      await user.clear(within(picker).getByRole('searchbox', { name: 'Поиск клиента' }));
      await user.type(within(picker).getByRole('searchbox', { name: 'Поиск клиента' }), query!);
      expect(within(list).getAllByRole('button').map((row) => row.querySelector('.customer-choice__name')?.textContent)).toEqual([found]);
    }
    await user.clear(within(picker).getByRole('searchbox', { name: 'Поиск клиента' }));
    await user.type(within(picker).getByRole('searchbox', { name: 'Поиск клиента' }), 'нет такого');
    expect(within(picker).getByText('Клиенты не найдены')).toBeInTheDocument();
    await user.clear(within(picker).getByRole('searchbox', { name: 'Поиск клиента' }));
    await user.click(within(picker).getByRole('button', { name: /Дилноза Каримова/ }));

    expect(await screen.findByText('Клиент выбран')).toBeInTheDocument();
    expect(screen.queryByRole('dialog', { name: 'Клиенты' })).toBeNull();
    const row = screen.getByRole('button', { name: 'Клиент Дилноза Каримова' });
    expect(row).toHaveTextContent('+998 90 123-45-67');
    expect(row).toHaveTextContent('Бонусы 20 000 сум');
    // The card's 5 % beats the rule; 3 % of the lines accrues.
    expect(screen.getByTestId('receipt-discount')).toHaveTextContent('−5 000 сум');
    expect(screen.getByTestId('receipt-bonus-accrual')).toHaveTextContent('3 000 сум');
    expect(cart.getState().customer?.id).toBe('7');

    await user.click(screen.getByRole('button', { name: 'Убрать клиента' }));
    expect(await screen.findByText('Клиент убран из продажи')).toBeInTheDocument();
    expect(cart.getState().customer).toBeNull();
    await waitFor(() => expect(screen.getByTestId('receipt-discount')).toHaveTextContent('−3 000 сум'));
    expect(screen.queryByTestId('receipt-bonus-accrual')).toBeNull();
  });

  it('lists the customers from the offline copy when the backend is away', async () => {
    let away = false;
    const { user, show } = renderSales(() => away);
    await user.click(await screen.findByRole('button', { name: 'Клиент' }, { timeout: 5000 }));
    await screen.findByRole('button', { name: /Ирина Ким/ }, { timeout: 5000 });

    // A fresh screen (and query cache) on the same till, with the backend gone.
    cleanup();
    away = true;
    const again = show();
    await again.user.click(await screen.findByRole('button', { name: 'Клиент' }, { timeout: 5000 }));
    const picker = await screen.findByRole('dialog', { name: 'Клиенты' });
    await within(picker).findByRole('button', { name: /Дилноза Каримова/ }, { timeout: 5000 });
    expect(within(picker).getByRole('button', { name: /Ирина Ким/ })).toBeInTheDocument();
  });

  it('shows a customer in debt and keeps a typed discount when the customer changes', async () => {
    const { user, cart } = renderSales();
    await user.click(await screen.findByRole('button', { name: /Роза Red Naomi/ }, { timeout: 5000 }));
    await waitFor(() => expect(screen.getByTestId('receipt-discount')).toHaveTextContent('−3 000 сум'));
    await user.click(screen.getByRole('button', { name: 'Скидка на чек' }));
    const editor = await screen.findByRole('dialog', { name: 'Скидка на чек' });
    await user.click(within(editor).getByRole('button', { name: 'Очистить' }));
    for (const digit of '12000') {
      await user.click(within(editor).getByRole('button', { name: digit }));
    }
    await user.click(within(editor).getByRole('button', { name: 'Применить' }));

    await user.click(screen.getByRole('button', { name: 'Клиент' }));
    await user.click(await screen.findByRole('button', { name: /Ирина Ким/ }, { timeout: 5000 }));
    const row = await screen.findByRole('button', { name: 'Клиент Ирина Ким' });
    expect(row).toHaveTextContent('Долг 12 000 сум');
    expect(cart.getState().discount).toBe(12_000);
    expect(screen.getByTestId('receipt-discount')).toHaveTextContent('−12 000 сум');
  });
});
