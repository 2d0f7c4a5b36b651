import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { addProduct } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { productFixture } from '../../domain/cart/testing';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { CampaignGiftDialog } from './CampaignGiftDialog';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const TULIP = { id: '601', name: 'Тюльпан жёлтый', price: 9_000, stock: 20, category: 'Цветы' };
const ROSE = { id: '501', name: 'Роза белая', price: 15_000, stock: 10, category: 'Цветы' };
// Buy two tulips, the third is a gift; always valid.
const RULES = [{ id: '4', name: 'Тюльпаны 2+1', type: 'bundle', buyQty: 2, getQty: 1, productIds: ['601'], timezone: 'UTC' }];

function setUp() {
  const backend = fakeBackend({
    'GET /products': { body: { products: [TULIP, ROSE], total: 2 } },
    'GET /categories': { body: { categories: [] } },
    'GET /pos/loyalty': { body: { rules: RULES } },
  });
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  const closed: string[] = [];
  const view = renderScreen(<CampaignGiftDialog onClose={() => closed.push('closed')} />, { core });
  return { cart, closed, ...view };
}

describe('the gift campaign picker', { timeout: 20_000 }, () => {
  it('offers only the campaign goods, refuses a gift before the paid units are in, then adds one unit', async () => {
    const { cart, closed, user } = setUp();
    expect(await screen.findByText('Купите 2 · подарок 1')).toBeInTheDocument();
    expect(screen.getByText('Активна сейчас')).toBeInTheDocument();
    const list = await screen.findByRole('list', { name: 'Товары кампании' });
    expect(within(list).getAllByRole('button').map((button) => button.textContent)).toEqual(['Тюльпан жёлтый9 000 сум']);

    await user.click(within(list).getByRole('button', { name: /Тюльпан/ }));
    expect(await screen.findByText('Сначала добавьте 2 платн. товар(а) из кампании «Тюльпаны 2+1».')).toBeInTheDocument();
    expect(cart.getState().items).toEqual([]);

    // Two paid tulips in the receipt: the pick adds a third unit to their line.
    const tulip = productFixture({ id: 601, name: TULIP.name, price: TULIP.price, stock: TULIP.stock });
    cart.getState().attempt((state) => addProduct(state, tulip, { qty: 2 }, fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true })));
    await user.click(within(list).getByRole('button', { name: /Тюльпан/ }));
    await waitFor(() => expect(closed).toEqual(['closed']));
    expect(cart.getState().items).toHaveLength(1);
    expect(cart.getState().items[0]).toMatchObject({ productId: '601', qty: 3 });
  });
});
