import { QueryClient } from '@tanstack/react-query';
import { act, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { demoSession, fakeBackend, type FakeCall } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { SalesPage } from './SalesPage';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const PRODUCTS = [
  { id: 501, name: 'Роза Red Naomi', price: 47_000, stock: 10 },
  { id: 502, name: 'Тюльпан', price: 9_000, stock: 10 },
  { id: 503, name: 'Пион', price: 30_000, stock: 10 },
];

// List 7 takes 2 000 off the rose and the peony and has no row for the tulip.
function resolvePrices(call: FakeCall) {
  const asked = ((call.body as { productIds?: string[] }).productIds ?? []).filter((id) => id !== '502');
  return {
    body: {
      priceList: { id: 7, name: 'Оптовый' },
      prices: asked.map((id) => {
        const product = PRODUCTS.find((entry) => String(entry.id) === id);
        return { productId: id, price: (product?.price ?? 0) - 2_000, basePrice: product?.price, source: 'discount' };
      }),
    },
  };
}

async function renderUnderList() {
  const backend = fakeBackend({
    'GET /products': { body: { products: PRODUCTS, total: PRODUCTS.length } },
    'GET /categories': { body: { categories: [] } },
    'GET /payment-methods': { body: { paymentMethods: [] } },
    'GET /shifts/current': { body: { shift: null } },
    'GET /client-price-lists': { body: { priceLists: [{ id: 7, name: 'Оптовый' }] } },
    'POST /client-price-lists/resolve-prices': resolvePrices,
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const session = normalizeSession(demoSession({ user: OWNER }));
  await core.vault.write({ token: 'tok-1', session });
  const login = workingLoginFrom(session);
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  core.selling.cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  expect(await core.selling.receiptPriceList.apply('7')).toEqual({ kind: 'applied' });
  const view = renderScreen(
    <MemoryRouter>
      <SalesPage Checkout={() => null} />
    </MemoryRouter>,
    { core, queryClient: new QueryClient({ defaultOptions: { queries: { retry: false } } }) },
  );
  const asked = () => backend.calls.filter((call) => call.path === '/client-price-lists/resolve-prices').map((call) => (call.body as { productIds: string[] }).productIds);
  return { ...view, cart: core.selling.cart, priceList: core.selling.receiptPriceList, asked };
}

describe('selling under a receipt price list', { timeout: 20_000 }, () => {
  it('every card shows the list price; a tapped card goes on the receipt at it; paying waits for unconfirmed prices', async () => {
    const { user, cart, asked, priceList } = await renderUnderList();
    const rose = await screen.findByRole('button', { name: 'Роза Red Naomi, 45 000 сум' }, { timeout: 5000 });
    expect(screen.getByRole('button', { name: 'Пион, 28 000 сум' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Тюльпан, 9 000 сум' })).toBeInTheDocument();
    expect(asked()).toEqual([[], ['501', '502', '503']]);

    await user.click(rose);
    await waitFor(() => expect(cart.getState().items).toHaveLength(1));
    expect(cart.getState().items[0]).toMatchObject({ price: 45_000, basePrice: 47_000, priceListId: '7', priceListName: 'Оптовый' });
    const pay = screen.getByRole('button', { name: 'К оплате 45 000 сум' });
    expect(pay).toBeEnabled();

    act(() => priceList.store.setState({ resolving: 1 }));
    expect(pay).toBeDisabled();
    expect(screen.getByRole('button', { name: 'К оплате' })).toBeDisabled();
    expect(screen.getByText('Загружаются цены…')).toBeInTheDocument();
    act(() => priceList.store.setState({ resolving: 0 }));
    expect(pay).toBeEnabled();
  });

  it('a product the list gives no price is not added', async () => {
    const { user, cart } = await renderUnderList();
    await user.click(await screen.findByRole('button', { name: 'Тюльпан, 9 000 сум' }, { timeout: 5000 }));
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('Товар не добавлен');
    expect(alert).toHaveTextContent('Сервер не вернул цену для товара «Тюльпан».');
    expect(cart.getState().items).toEqual([]);
  });

  it('while a list is being applied nothing is added', async () => {
    const { user, cart, priceList } = await renderUnderList();
    const card = await screen.findByRole('button', { name: 'Роза Red Naomi, 45 000 сум' }, { timeout: 5000 });
    // As while the backend resolves a newly chosen list.
    act(() => priceList.store.setState({ applying: true }));
    await user.click(card);
    expect(await screen.findByText('Дождитесь применения прайс-листа.')).toBeInTheDocument();
    expect(cart.getState().items).toEqual([]);
  });
});
