import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { attachCustomer } from '../../core/selling';
import { mapProduct } from '../../domain/catalog/product';
import { addProduct } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { mapCustomer } from '../../domain/customer/customer';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession, fakeBackend, type FakeCall } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { PaymentDialog } from './PaymentDialog';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const rose = mapProduct({ id: '501', name: 'Роза Red Naomi', price: 47_000, stock: 10 }, { backendUrl: 'http://127.0.0.1' });
const dilnoza = mapCustomer({ id: 7, name: 'Дилноза', bonuses: 5000, loyaltyBonusBalance: 15000 });

// A till with an open shift and a rose of 47 000 in the cart, no customer yet; the shop gives 3 %
// of a sale back as bonuses.
function setUp() {
  const backend = fakeBackend({
    'GET /payment-methods': { body: { paymentMethods: [{ id: 1, code: 'cash', methodType: 'cash', name: 'Наличные', sortOrder: 0 }] } },
    'GET /currency/config': { body: { config: { baseCurrency: 'UZS' } } },
    'GET /shifts/current': { body: { shift: { id: '9', status: 'open', openedAt: '2026-12-15T08:00:00Z', registerId: '3' } } },
    'GET /products': { body: { products: [], total: 0 } },
    'GET /categories': { body: { categories: [] } },
    'GET /pos/loyalty': { body: { rules: [{ id: 2, name: 'Бонусы 3 %', type: 'bonus_campaign', discountValue: 3 }] } },
    'GET /sales': { body: { sales: [] } },
    'POST /sales': (call: FakeCall) => ({ body: { sale: { id: '77', number: '12', ...(call.body as object) }, replayed: false } }),
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  cart.getState().attempt((state) => addProduct(state, rose, {}, fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true })));
  const need = core.selling.customerNeed;
  // What the picker does once the cashier chose: the gate and the price list have agreed.
  const pick = () => attachCustomer(dilnoza, { cart, need, approve: async () => true, applyPriceList: async () => true, followDiscount: (state) => state });
  const posted = () => backend.calls.filter((call) => call.method === 'POST' && call.path === '/sales').map((call) => call.body as Record<string, unknown>);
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
