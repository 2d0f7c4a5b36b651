import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { addProduct } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { productFixture } from '../../domain/cart/testing';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession, fakeBackend, type FakeAnswer } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { LineEditorDialog } from './LineEditorDialog';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const ROSE = productFixture({ id: 501, name: 'Роза', price: 10_000, stock: 10 });
const LISTS = { body: { priceLists: [{ id: 7, name: 'Корпоративный', priceType: 'retail', discountPercent: 10, items: [] }] } };

// One rose in the cart of a signed-in owner; the backend resolves prices with `resolve`.
async function setUp(resolve: FakeAnswer, more: Record<string, FakeAnswer> = {}) {
  // An older backend's GET form of the call answers as the POST does.
  const backend = fakeBackend({
    ...more,
    'GET /client-price-lists': LISTS,
    'POST /client-price-lists/resolve-prices': resolve,
    'GET /client-price-lists/resolve-prices': resolve,
  });
  // Queries are matched by path alone.
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const session = normalizeSession(demoSession({ user: OWNER }));
  await core.vault.write({ token: 'tok-1', session });
  const login = workingLoginFrom(session);
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  core.approval.set(createApprovalGate(login.user, '3', core.approvalApi));
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  cart.getState().attempt((state) => addProduct(state, ROSE, {}, fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true })));
  const line = cart.getState().items[0];
  if (!line) throw new Error('no line');
  const onClose = vi.fn();
  const rights = { canChangePrice: true, canApplyDiscount: true, canChangeQuantity: true };
  const view = renderScreen(
    <LineEditorDialog line={line} product={ROSE} branchAllowsNegativeStock={false} rights={rights} onRemove={async () => false} onClose={onClose} />,
    { core },
  );
  return { cart, onClose, ...view };
}

describe('the line price list', { timeout: 20_000 }, () => {
  it('fills the price from the chosen list and saves the line under that list', async () => {
    const { cart, onClose, user } = await setUp({
      body: { priceList: { id: 7, name: 'Корпоративный' }, prices: [{ productId: 501, price: 9_000, source: 'discount' }] },
    });
    const select = screen.getByRole('combobox', { name: 'Прайс-лист позиции' });
    await screen.findByRole('option', { name: 'Корпоративный' });
    await user.selectOptions(select, '7');
    await waitFor(() => expect(screen.getByRole('radio', { name: /Цена/ })).toHaveTextContent('9 000 сум'));
    expect(screen.getByText('Цена изменится только у этой позиции. Выбор в верхней панели применяется ко всему чеку.')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(cart.getState().items[0]).toMatchObject({ price: 9_000, basePrice: 10_000, priceListId: '7', priceListName: 'Корпоративный' });
  });

  it('says the price was not changed when the list cannot be resolved, and keeps the price', async () => {
    const { cart, user } = await setUp({ status: 404, body: { error: 'Прайс-лист не найден', code: 'PRICE_LIST_NOT_FOUND' } });
    await screen.findByRole('option', { name: 'Корпоративный' });
    await user.selectOptions(screen.getByRole('combobox', { name: 'Прайс-лист позиции' }), '7');
    expect(await screen.findByRole('alert')).toHaveTextContent('Не удалось изменить цену позицииПрайс-лист не найден');
    expect(screen.getByRole('radio', { name: /Цена/ })).toHaveTextContent('10 000 сум');
    expect(cart.getState().items[0]).toMatchObject({ price: 10_000, priceListId: null });
  });
});

describe('the line currency', { timeout: 20_000 }, () => {
  const MULTI = { 'GET /currency/config': { body: { config: { baseCurrency: 'UZS', multiCurrencyEnabled: true, usdToUzsRate: 12_500 } } } };

  it('shows the price in dollars, takes a price typed in dollars and keeps it in sum with the line rate', async () => {
    const { cart, onClose, user } = await setUp({ body: {} }, MULTI);
    await user.click(await screen.findByRole('radio', { name: 'USD' }));
    const price = screen.getByRole('radio', { name: /Цена/ });
    expect(price).toHaveTextContent('$0,80');

    await user.click(price);
    const pad = screen.getByRole('group', { name: 'Цена' });
    await user.click(within(pad).getByRole('button', { name: 'Очистить' }));
    await user.click(within(pad).getByRole('button', { name: '2' }));
    expect(screen.getByTestId('line-editor-total')).toHaveTextContent('$2');

    await user.click(screen.getByRole('button', { name: 'Сохранить' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(cart.getState().items[0]).toMatchObject({ price: 25_000, currency: 'USD', exchangeRate: 12_500 });
  });
});
