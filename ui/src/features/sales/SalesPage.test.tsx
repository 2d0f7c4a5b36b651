import { QueryClient } from '@tanstack/react-query';
import { act, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { SalesPage } from './SalesPage';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const CATALOG = { body: { products: [{ id: '501', name: 'Роза Red Naomi', price: 47_000, stock: 10 }], total: 1 } };
const REFUSED = { status: 403, body: { error: 'Нет доступа к каталогу' } };

// A till of branch 2, register 3 whose backend answers the catalog with `answers` in turn.
function renderSales(answers: { status?: number; body?: unknown }[]) {
  let served = 0;
  const backend = fakeBackend({
    'GET /products': () => answers[Math.min(served++, answers.length - 1)] ?? REFUSED,
    'GET /categories': { body: { categories: [] } },
    'GET /payment-methods': { body: { paymentMethods: [] } },
    'GET /shifts/current': { body: { shift: null } },
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  renderScreen(
    <MemoryRouter>
      <SalesPage Checkout={() => null} />
    </MemoryRouter>,
    { core, queryClient },
  );
  return queryClient;
}

describe('the sales screen catalog', { timeout: 20_000 }, () => {
  it('keeps a loaded catalog when a refetch is refused', async () => {
    const queryClient = renderSales([CATALOG, REFUSED]);
    await screen.findByText('Роза Red Naomi', {}, { timeout: 5000 });
    await act(() => queryClient.refetchQueries({ queryKey: ['products'] }));
    expect(queryClient.getQueryCache().findAll({ queryKey: ['products'] }).map((query) => query.state.status)).toEqual(['error']);
    // The screen hears of the failure on the next turn.
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(screen.getByText('Роза Red Naomi')).toBeInTheDocument();
    expect(screen.queryByText('Каталог не загрузился')).toBeNull();
  });

  it('says the catalog did not load when there is nothing to show', async () => {
    renderSales([REFUSED]);
    expect(await screen.findByText('Каталог не загрузился', {}, { timeout: 5000 })).toBeInTheDocument();
  });
});
