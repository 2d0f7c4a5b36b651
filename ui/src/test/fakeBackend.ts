// A scripted backend for tests of the client core: answers by "METHOD /path" (path after /api)
// and records what it was asked.
export interface FakeCall {
  method: string;
  path: string;
  body: unknown;
  headers: Record<string, string>;
}

// A function answer may throw: the call then fails as a network failure would.
export type FakeAnswer = { status?: number; body?: unknown } | ((call: FakeCall) => { status?: number; body?: unknown });

export function fakeBackend(routes: Record<string, FakeAnswer>) {
  const calls: FakeCall[] = [];
  const fetch: typeof globalThis.fetch = async (input, init = {}) => {
    const url = new URL(input as string);
    const path = url.pathname.replace(/^\/api/, '') + url.search;
    const method = (init.method ?? 'GET').toUpperCase();
    const call: FakeCall = {
      method,
      path,
      body: typeof init.body === 'string' ? JSON.parse(init.body) : undefined,
      headers: (init.headers ?? {}) as Record<string, string>,
    };
    calls.push(call);
    const route = routes[`${method} ${path}`];
    if (!route) {
      return new Response(JSON.stringify({ error: 'not found: ' + path }), { status: 404 });
    }
    const answer = typeof route === 'function' ? route(call) : route;
    return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status ?? 200 });
  };
  return { fetch, calls, routes };
}

export const demoSession = (overrides: Record<string, unknown> = {}) => ({
  posSessionId: 'ps-1',
  expiresAt: '2026-12-31T00:00:00Z',
  user: { id: '11', name: 'Малика', roleKey: 'cashier', permissions: { 'pos.enabled': true, 'pos.nav.sales': true } },
  organization: { id: '1', brandName: 'Гулзор', status: 'active' },
  branch: { id: '2', name: 'Чиланзар' },
  register: { id: '3', name: 'Касса 1', code: 'K1', branchId: '2' },
  systemBehavior: {},
  device: { id: 'dev-1' },
  ...overrides,
});
