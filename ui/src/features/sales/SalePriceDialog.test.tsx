import { screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { hasCapability } from '../../domain/access/capabilities';
import { addProduct, setDeliveryAmount } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { productFixture } from '../../domain/cart/testing';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { SalePriceDialog } from './SalePriceDialog';

const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });
const ROLES = {
  owner: { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} },
  discountOnly: { id: '12', name: 'Азиз', roleKey: 'cashier', permissions: { 'pos.enabled': true, 'pos.sales.applyDiscount': true } },
};

// Three roses, a tulip and a ribbon at 10 000 each, one of each in the cart.
function setUp(role: keyof typeof ROLES, deliveryAmount = 0) {
  const core = testCore();
  const login = workingLoginFrom(normalizeSession(demoSession({ user: ROLES[role] })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  core.approval.set(createApprovalGate(login.user, '3', core.approvalApi));
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  for (const id of [1, 2, 3]) {
    cart.getState().attempt((state) => addProduct(state, productFixture({ id, name: `Товар ${id}`, price: 10_000, stock: 10 }), {}, ids));
  }
  cart.getState().apply((state) => setDeliveryAmount(state, deliveryAmount));
  const onClose = vi.fn();
  const rights = { canChangePrice: hasCapability(login.user, 'canChangePrice'), canApplyDiscount: hasCapability(login.user, 'canApplyDiscount') };
  const view = renderScreen(<SalePriceDialog rights={rights} onClose={onClose} />, { core });
  return { cart, onClose, ...view };
}

async function typeTarget(user: ReturnType<typeof renderScreen>['user'], digits: string) {
  const pad = screen.getByRole('group', { name: 'Цена продажи' });
  await user.click(within(pad).getByRole('button', { name: 'Очистить' }));
  for (const digit of digits) {
    await user.click(within(pad).getByRole('button', { name: digit }));
  }
}

const figures = () => ({
  before: screen.getByTestId('sale-price-before').textContent,
  result: screen.getByTestId('sale-price-result').textContent,
  difference: screen.getByTestId('sale-price-difference').parentElement?.textContent,
});

describe('the sale price dialog', { timeout: 20_000 }, () => {
  it.each([
    ['a higher total raises one line by the odd sum', '30001', { result: '30 001 сум', difference: 'Повышение цены+1 сум' }, [10_000, 10_000, 10_001], 0],
    ['a lower total is a receipt discount', '25000', { result: '25 000 сум', difference: 'Скидка в чеке−5 000 сум' }, [10_000, 10_000, 10_000], 5_000],
  ])('%s', async (_name, target, shown, prices, discount) => {
    const { cart, onClose, user } = setUp('owner');
    expect(figures().before).toBe('30 000 сум');
    await typeTarget(user, target);
    expect(figures()).toMatchObject(shown);
    await user.click(screen.getByRole('button', { name: 'Применить' }));

    expect(onClose).toHaveBeenCalled();
    const state = cart.getState();
    // Which line takes the odd sum follows the line ids; the sum of the raises is what counts.
    expect(state.items.map((line) => line.price).sort((a, b) => a - b)).toEqual(prices);
    expect(state.discount).toBe(discount);
    expect(state.details.manualReceiptDiscount).toBe(true);
  });

  it('"Вернуть цену без скидки" puts the total without discount back', async () => {
    const { user } = setUp('owner');
    await typeTarget(user, '12000');
    await user.click(screen.getByRole('button', { name: 'Вернуть цену без скидки' }));
    expect(figures()).toMatchObject({ result: '30 000 сум', difference: 'Скидка в чеке0 сум' });
  });

  it('refuses a raise to a role that may only give discounts, and leaves the receipt alone', async () => {
    const { cart, onClose, user } = setUp('discountOnly');
    await typeTarget(user, '31000');
    await user.click(screen.getByRole('button', { name: 'Применить' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Нет праваДля суммы выше текущей нужно разрешение на изменение цены.');
    expect(onClose).not.toHaveBeenCalled();
    expect(cart.getState().items.map((line) => line.price)).toEqual([10_000, 10_000, 10_000]);
    expect(cart.getState().discount).toBe(0);
  });

  it('cannot go below the delivery', async () => {
    const { user } = setUp('owner', 20_000);
    await typeTarget(user, '10000');
    expect(screen.getByText('Цена продажи не может быть меньше доставки: 20 000 сум.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Применить' })).toBeDisabled();
    await typeTarget(user, '20000');
    expect(screen.getByRole('button', { name: 'Применить' })).toBeEnabled();
  });
});
