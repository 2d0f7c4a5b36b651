import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { addProduct, cartTotals, setDeliveryAmount, updateItem } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { productFixture } from '../../domain/cart/testing';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { ReceiptDelivery } from './ReceiptDelivery';

const ACCOUNTS = {
  body: {
    accounts: [
      { id: 31, name: 'Бахтиёр', roleKey: 'cashier', permissions: { 'meta.user_type.courier': true } },
      { id: 32, name: 'Дилноза', roleKey: 'cashier', permissions: { 'meta.user_type.seller': true } },
      { id: 33, name: 'Алишер', roleKey: 'cashier', permissions: { 'meta.user_type.courier': true } },
    ],
  },
};

// A receipt with one rose at 40 000; `readyOrder` makes it a line of a ready order delivered
// for 20 000.
function renderDelivery(readyOrder = false) {
  const backend = fakeBackend({ 'GET /pos/accounts': ACCOUNTS });
  const core = testCore({ fetch: (input, init) => backend.fetch(input, init) });
  const login = workingLoginFrom(normalizeSession(demoSession()));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  cart.getState().attempt((state) => addProduct(state, productFixture({ id: 5, price: 40_000 }), {}, fixedIdSource(1)));
  if (readyOrder) {
    cart.getState().apply((state) => setDeliveryAmount(updateItem(state, state.items[0]?.id ?? '', { orderId: '90' }), 20_000));
  }
  return { cart, ...renderScreen(<ReceiptDelivery />, { core }) };
}

describe('delivery and courier on the receipt', { timeout: 20_000 }, () => {
  it('steps the cost by thousands, takes a typed one, and picks a courier among the couriers', async () => {
    const { cart, user } = renderDelivery();
    // No delivery, no courier to name.
    expect(screen.queryByRole('combobox', { name: 'Курьер' })).toBeNull();
    const more = screen.getByRole('button', { name: 'Доставка дороже на 1 000' });
    await user.click(more);
    await user.click(more);
    expect(cart.getState().deliveryAmount).toBe(2000);
    await user.click(screen.getByRole('button', { name: 'Доставка дешевле на 1 000' }));
    expect(cart.getState().deliveryAmount).toBe(1000);

    await user.click(screen.getByRole('button', { name: /^Стоимость доставки/ }));
    const dialog = screen.getByRole('dialog', { name: 'Стоимость доставки' });
    for (const digit of '15000') {
      await user.click(within(dialog).getByRole('button', { name: digit }));
    }
    await user.click(within(dialog).getByRole('button', { name: 'Сохранить' }));
    expect(cart.getState().deliveryAmount).toBe(15_000);
    expect(cartTotals(cart.getState()).receiptTotal).toBe(55_000);
    expect(screen.getByRole('button', { name: /^Стоимость доставки/ })).toHaveTextContent('15 000 сум');

    const courier = screen.getByRole('combobox', { name: 'Курьер' });
    await waitFor(() => expect(within(courier).getAllByRole('option').map((option) => option.textContent)).toEqual(['Не выбран', 'Алишер', 'Бахтиёр']));
    await user.selectOptions(courier, 'Бахтиёр');
    expect(cart.getState().courierUserId).toBe('31');
    await user.selectOptions(courier, 'Не выбран');
    expect(cart.getState().courierUserId).toBeNull();
  });

  it('is fixed on a ready order', async () => {
    renderDelivery(true);
    for (const name of ['Доставка дороже на 1 000', 'Доставка дешевле на 1 000', /^Стоимость доставки/]) {
      expect(screen.getByRole('button', { name })).toBeDisabled();
    }
    expect(screen.getByRole('combobox', { name: 'Курьер' })).toBeDisabled();
  });
});
