import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { attachCustomer } from '../../core/selling';
import { mapCustomer } from '../../domain/customer/customer';
import { checkoutTill } from '../../test/checkoutTill';
import { renderScreen } from '../../test/render';
import { PaymentDialog } from './PaymentDialog';

const dilnoza = mapCustomer({ id: 7, name: 'Дилноза', bonuses: 5000, loyaltyBonusBalance: 15000 });

// A till with an open shift and a rose of 47 000 in the cart, no customer yet; the shop gives 3 %
// of a sale back as bonuses.
function setUp() {
  const { core, cart, posted } = checkoutTill({
    paymentMethods: [{ id: 1, code: 'cash', methodType: 'cash', name: 'Наличные', sortOrder: 0 }],
    answers: { 'GET /pos/loyalty': { body: { rules: [{ id: 2, name: 'Бонусы 3 %', type: 'bonus_campaign', discountValue: 3 }] } } },
  });
  const need = core.selling.customerNeed;
  // What the picker does once the cashier chose: the gate and the price list have agreed.
  const pick = () => attachCustomer(dilnoza, { cart, need, approve: async () => true, applyPriceList: async () => true, followDiscount: (state) => state });
  return { core, cart, need, pick, posted };
}

describe('bonuses and credit in the payment window without a customer', { timeout: 20_000 }, () => {
  it('open the picker for bonuses, then pay part by bonus and the rest in cash with the accrual', async () => {
    const { core, need, pick, posted } = setUp();
    const closed: string[] = [];
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => closed.push('closed')} />, { core });
    const methods = await screen.findByRole('group', { name: 'Способы оплаты' }, { timeout: 5000 });
    await user.click(within(methods).getByRole('button', { name: 'Бонус' }));
    expect(need.getState().picker).toEqual({ purpose: 'bonus' });

    await pick();
    expect(await screen.findByRole('button', { name: 'Изменить оплату Бонус' })).toHaveTextContent('20 000 сум');
    expect(screen.getByRole('button', { name: 'Изменить оплату Наличные' })).toHaveTextContent('27 000 сум');
    await user.click(screen.getByRole('button', { name: 'Провести' }));

    await waitFor(() => expect(closed).toEqual(['closed']));
    const [body] = posted();
    expect(body).toMatchObject({ customerId: '7', bonusAccrual: 1410, paymentMethod: 'mixed', total: 47_000 });
    expect(body?.payments).toEqual([
      expect.objectContaining({ method: 'cash', amount: 27_000 }),
      expect.objectContaining({ methodCode: 'bonus', amount: 20_000 }),
    ]);
  });

  it('close the window when the picker is closed without a customer', async () => {
    const { core, need, cart } = setUp();
    const closed: string[] = [];
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => closed.push('closed')} />, { core });
    const methods = await screen.findByRole('group', { name: 'Способы оплаты' }, { timeout: 5000 });
    await user.click(within(methods).getByRole('button', { name: 'В долг' }));
    expect(need.getState().picker).toEqual({ purpose: 'debt' });
    need.getState().cancel();
    expect(closed).toEqual(['closed']);
    expect(cart.getState().customer).toBeNull();
  });
});
