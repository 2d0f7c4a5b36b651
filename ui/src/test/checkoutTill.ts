import { normalizeSession, workingLoginFrom } from '../core/auth/sessionRecord';
import { mapProduct } from '../domain/catalog/product';
import { addProduct } from '../domain/cart/cart';
import { workspaceScope } from '../domain/cart/cartWorkspace';
import { fixedIdSource } from '../domain/shared/ids';
import { demoSession, fakeBackend, type FakeAnswer, type FakeCall } from './fakeBackend';
import { testCore } from './render';

export const SIX_METHODS = [
  ['cash', 'cash', 'Наличные'],
  ['uzcard', 'card', 'Uzcard'],
  ['humo', 'card', 'Humo'],
  ['click', 'click', 'Click'],
  ['payme', 'payme', 'Payme'],
  ['transfer', 'transfer', 'Перечисление'],
].map(([code, methodType, name], index) => ({ id: index + 1, code, methodType, name, sortOrder: index }));

// The backend's answer to a sale: the sale as sent, under id 77.
export function saleAnswer(call: FakeCall, replayed: boolean, overrides: Record<string, unknown> = {}) {
  const body = call.body as Record<string, unknown>;
  return { body: { sale: { id: '77', number: '12', ...body, registerId: '3', ...overrides }, replayed } };
}

export interface CheckoutTillOptions {
  paymentMethods?: readonly object[];
  currencyConfig?: object;
  sales?: FakeAnswer;
  systemBehavior?: Record<string, unknown>;
  // More backend routes, or other answers for these.
  answers?: Record<string, FakeAnswer>;
}

// A till of branch 2, register 3 with an open shift, the owner signed in and one rose of 47 000
// on the receipt; by default the backend takes every sale.
export function checkoutTill(options: CheckoutTillOptions = {}) {
  const backend = fakeBackend({
    // A browser till without offline mode asks the backend before it sends a sale.
    'GET /health/live': { body: { ok: true } },
    'GET /payment-methods': { body: { paymentMethods: options.paymentMethods ?? SIX_METHODS } },
    'GET /currency/config': { body: { config: options.currencyConfig ?? { baseCurrency: 'UZS' } } },
    'GET /shifts/current': { body: { shift: { id: '9', status: 'open', openedAt: '2026-12-15T08:00:00Z', registerId: '3' } } },
    'GET /products': { body: { products: [], total: 0 } },
    'GET /categories': { body: { categories: [] } },
    'GET /sales': { body: { sales: [] } },
    'POST /sales': options.sales ?? ((call: FakeCall) => saleAnswer(call, false)),
    ...options.answers,
  });
  // Queries are matched by path alone.
  const fetch: typeof globalThis.fetch = (input, init) => backend.fetch((input as string).split('?')[0] ?? '', init);
  const core = testCore({ fetch });
  const owner = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
  const login = workingLoginFrom(normalizeSession(demoSession({ user: owner, systemBehavior: options.systemBehavior ?? {} })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  const rose = mapProduct({ id: '501', name: 'Роза Red Naomi', price: 47_000, stock: 10 }, { backendUrl: 'http://127.0.0.1' });
  cart.getState().attempt((state) => addProduct(state, rose, {}, fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true })));
  const posted = () => backend.calls.filter((call) => call.method === 'POST' && call.path === '/sales').map((call) => call.body as Record<string, unknown>);
  return { core, cart, posted };
}
