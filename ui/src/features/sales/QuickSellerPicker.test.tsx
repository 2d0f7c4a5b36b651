import { screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { clearCart } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { act } from 'react';
import { QuickSellerPicker } from './QuickSellerPicker';

const ACCOUNTS = {
  body: {
    accounts: [
      { id: 41, name: 'Севара', roleKey: 'cashier', permissions: { 'meta.user_type.seller': true } },
      { id: 42, name: 'Бахтиёр', roleKey: 'cashier', permissions: { 'meta.user_type.courier': true } },
    ],
  },
};

// A till in `mode` whose shop requires a seller when `required`.
function renderPicker(mode: 'standard' | 'quick', required: boolean) {
  const backend = fakeBackend({ 'GET /pos/accounts': ACCOUNTS });
  const core = testCore({ fetch: (input, init) => backend.fetch(input, init) });
  const login = workingLoginFrom(normalizeSession(demoSession({ systemBehavior: { requireSellerForSale: required } })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  core.settings.getState().setSettings({ operationMode: mode });
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  return { cart, ...renderScreen(<QuickSellerPicker />, { core }) };
}

describe('the quick workflow seller picker', { timeout: 20_000 }, () => {
  it('asks for a seller among the sellers, and the choice stays on the receipt until it is sold', async () => {
    const { cart, user } = renderPicker('quick', true);
    const dialog = await screen.findByRole('dialog', { name: 'Выберите продавца' });
    const list = await within(dialog).findByRole('list', { name: 'Продавцы' });
    await within(list).findByText('Севара');
    expect(within(list).queryByText('Бахтиёр')).toBeNull();
    await user.click(within(list).getByRole('button', { name: /Севара/ }));
    expect(cart.getState().details.sellerUserId).toBe('41');
    expect(screen.queryByRole('dialog')).toBeNull();

    // The next receipt asks again; closed with "Позже", it stays away for that receipt.
    act(() => cart.getState().apply((state) => clearCart(state, fixedIdSource(5, { uuids: true }))));
    await user.click(await screen.findByRole('button', { name: 'Позже' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(cart.getState().details.sellerUserId).toBeNull();
  });

  it.each<['standard' | 'quick', boolean]>([
    ['standard', true],
    ['quick', false],
  ])('stays away in %s mode with the seller required: %s', (mode, required) => {
    renderPicker(mode, required);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
