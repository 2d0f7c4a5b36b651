import type { SaleRequest } from '../../domain/checkout/saleRequest';
import { jsonBody, type JsonObject, type RequestFn } from '../api/request';
import { submitQueuedSale } from '../selling/api/submitSale';

// How each queued action reaches the backend: the request its arguments make, and where the
// answer carries the record it created or changed.

interface PlainRoute {
  method: 'POST' | 'PUT' | 'DELETE';
  path(args: unknown[]): string;
  body(args: unknown[]): unknown;
  answer: string;
}

// An action whose answer needs reading by the same code the screen uses when it sends it online.
interface OwnRoute {
  send(request: RequestFn, args: unknown[]): Promise<unknown>;
}

type ActionRoute = PlainRoute | OwnRoute;

const id = (value: unknown) => encodeURIComponent(typeof value === 'string' || typeof value === 'number' ? String(value) : '');
const first = (args: unknown[]) => args[0];
const second = (args: unknown[]) => args[1] ?? {};

const ROUTES: Record<string, ActionRoute> = {
  // A replay is a success only when it is this very sale; a different one is refused.
  createSale: { send: (request, args) => submitQueuedSale(request, args[0] as SaleRequest) },
  createReturn: { method: 'POST', path: (args) => `/sales/${id(args[0])}/returns`, body: second, answer: 'return' },
  createHeldReceipt: { method: 'POST', path: () => '/held-receipts', body: first, answer: 'heldReceipt' },
  restoreHeldReceipt: { method: 'POST', path: (args) => `/held-receipts/${id(args[0])}/restore`, body: second, answer: 'heldReceipt' },
  deleteHeldReceipt: { method: 'DELETE', path: (args) => `/held-receipts/${id(args[0])}`, body: second, answer: 'heldReceipt' },
  createOrder: { method: 'POST', path: () => '/orders', body: first, answer: 'order' },
  updateOrderStatus: { method: 'PUT', path: (args) => `/orders/${id(args[0])}/status`, body: second, answer: 'order' },
  createBouquet: { method: 'POST', path: () => '/bouquets', body: first, answer: 'bouquet' },
  updateBouquet: { method: 'PUT', path: (args) => `/bouquets/${id(args[0])}`, body: second, answer: 'bouquet' },
  createCustomer: { method: 'POST', path: () => '/clients', body: first, answer: 'client' },
  updateCustomer: { method: 'PUT', path: (args) => `/customers/${id(args[0])}`, body: second, answer: 'customer' },
  createCustomerDebtPayment: {
    method: 'POST',
    path: (args) => `/customers/${id(args[0])}/debt-payments`,
    body: second,
    answer: 'entry',
  },
  createProduct: { method: 'POST', path: () => '/products', body: first, answer: 'product' },
  updateProduct: { method: 'PUT', path: (args) => `/products/${id(args[0])}`, body: second, answer: 'product' },
  createProductCategory: { method: 'POST', path: () => '/categories', body: first, answer: 'category' },
  updateProductCategory: { method: 'PUT', path: (args) => `/categories/${id(args[0])}`, body: second, answer: 'category' },
  createFinanceBalance: { method: 'POST', path: () => '/finance/balances', body: first, answer: 'balance' },
  createFinanceOperation: { method: 'POST', path: () => '/finance/operations', body: first, answer: 'operation' },
  openShift: { method: 'POST', path: () => '/shifts/open', body: first, answer: 'shift' },
  closeShift: { method: 'POST', path: (args) => `/shifts/${id(args[0])}/close`, body: second, answer: 'shift' },
  updateReceiptSettings: { method: 'PUT', path: () => '/receipt-settings', body: first, answer: 'settings' },
};

export function isQueueAction(action: string): boolean {
  return action in ROUTES;
}

// Sends one queued action; resolves with the record the answer names (or the whole answer).
export function createActionSender(request: RequestFn) {
  return async (action: string, args: unknown[]): Promise<unknown> => {
    const route = ROUTES[action];
    if (!route) throw new Error('Unsupported offline action: ' + action);
    if ('send' in route) return route.send(request, args);
    const answer: JsonObject = await request(route.path(args), jsonBody(route.body(args), route.method));
    return answer[route.answer] ?? answer;
  };
}

export type ActionSender = ReturnType<typeof createActionSender>;
