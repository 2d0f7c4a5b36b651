import { describe, expect, it } from 'vitest';
import { fakeBackend, demoSession } from '../../test/fakeBackend';
import { testCore } from '../../test/render';
import type { ClientCore } from '../clientCore';
import { normalizeSession, workingLoginFrom } from './sessionRecord';
import { createSignInFlow, type SignInEvent } from './signInFlow';

function setup(routes: Parameters<typeof fakeBackend>[0], core?: ClientCore) {
  const backend = fakeBackend({ 'GET /health': { body: { ok: true } }, 'GET /branches': { body: { branches: [] } }, ...routes });
  const clientCore = core ?? testCore({ fetch: backend.fetch });
  const flow = createSignInFlow({ core: clientCore });
  const events: SignInEvent[] = [];
  flow.listen((event) => events.push(event));
  const notices = () => events.flatMap((event) => (event.type === 'notice' ? [event.notice.title] : []));
  return { backend, core: clientCore, flow, events, notices };
}

const credentials = { orgCode: '1001', login: 'kassir', password: 'web-pass' };

async function untilIdentity(flow: ReturnType<typeof createSignInFlow>) {
  for (let i = 0; i < 50 && !flow.getState().identity; i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

describe('sign-in flow', () => {
  it('signs in, takes the only branch, claims a register, and a restart opens that register\'s PIN screen', async () => {
    const { flow, core, backend } = setup({
      'POST /pos/auth/login': { body: { token: 'tok-1', expiresAt: '2026-12-31T00:00:00Z', session: demoSession({ branch: null, register: null }) } },
      'GET /pos/branches': { body: { branches: [{ id: '2', name: 'Чиланзар' }, { id: '9', name: 'Старый', status: 'archived' }] } },
      'GET /pos/branches/2/registers/free': { body: { registers: [{ id: '3', name: 'Касса 1', branchId: '2', available: true }] } },
      'POST /pos/registers/3/claim': { body: { session: demoSession({ user: null }) } },
      'GET /pos/session': { body: { session: demoSession({ device: { id: 'dev-1', lockedAt: '2026-12-15T09:00:00Z' } }) } },
    });
    await flow.start();
    expect(flow.getState().step).toBe('credentials');
    await untilIdentity(flow);

    await flow.submitCredentials(credentials);
    expect(flow.getState().step).toBe('register'); // one active branch: no branch step
    expect(backend.calls.find((call) => call.path === '/pos/auth/login')?.headers).not.toHaveProperty('Authorization');

    await flow.claim('3');
    expect(flow.getState()).toMatchObject({ step: 'pin', login: { register: { id: '3' }, store: { id: '2' } } });

    // A new page on the same storage: the PIN screen of the same register, no credentials form.
    const again = createSignInFlow({ core });
    await again.start();
    expect(again.getState()).toMatchObject({ step: 'pin', login: { register: { id: '3' } } });
    flow.stopPolling();
    again.stopPolling();
  });

  it('a wrong password says it is not the PIN', async () => {
    const { flow, notices, events } = setup({ 'POST /pos/auth/login': { status: 401, body: { error: 'Invalid credentials', code: 'INVALID_CREDENTIALS' } } });
    await flow.start();
    await untilIdentity(flow);
    await flow.submitCredentials(credentials);
    expect(notices()).toEqual(['Не удалось войти']);
    expect(events[0]).toMatchObject({ notice: { description: 'Неверный пароль для входа в кассу. Это не PIN: на первом шаге нужен web-пароль сотрудника.' } });
    expect(flow.getState().step).toBe('credentials');
  });

  it('with every register taken and this device\'s own among them, claims it back without a tap', async () => {
    const { flow, core, backend } = setup({
      'POST /pos/auth/login': { body: { token: 'tok-1', session: demoSession({ branch: null, register: null }) } },
      'GET /pos/branches': { body: { branches: [{ id: '2', name: 'Чиланзар' }] } },
      'GET /pos/branches/2/registers/free': { body: { registers: [], meta: { totalActive: 1, occupied: 1 } } },
      'POST /pos/registers/3/claim': { body: { session: demoSession() } },
    });
    core.auth.getState().setLastSelection({ lastStoreId: '2', lastRegisterId: '3' });
    await flow.start();
    await untilIdentity(flow);
    await flow.submitCredentials(credentials);
    expect(backend.calls.some((call) => call.method === 'POST' && call.path === '/pos/registers/3/claim')).toBe(true);
    expect(flow.getState().step).toBe('pin');
    flow.stopPolling();
  });

  it('a PIN answered with POS_SESSION_EXPIRED returns to the credentials form and forgets the session', async () => {
    const { flow, core, notices } = setup({
      'POST /pos/auth/login': { body: { token: 'tok-1', session: demoSession() } },
      'POST /pos/auth/pin': { status: 401, body: { error: 'Сессия истекла', code: 'POS_SESSION_EXPIRED' } },
    });
    await flow.start();
    await untilIdentity(flow);
    await flow.submitCredentials(credentials);
    expect(flow.getState().step).toBe('pin');

    await flow.submitPin('1234');
    expect(flow.getState().step).toBe('credentials');
    expect(await core.vault.read()).toBeNull();
    expect(core.vault.readMirror()).toBeNull();
    expect(notices()).toEqual([]);
  });

  it('a wrong PIN keeps the PIN screen and says so; a right one signs the employee in', async () => {
    let right = false;
    const { flow, core, events, notices } = setup({
      'POST /pos/auth/login': { body: { token: 'tok-1', session: demoSession() } },
      'POST /pos/auth/pin': () => (right ? { body: { session: demoSession() } } : { status: 403, body: { error: 'PIN', code: 'INVALID_PIN' } }),
    });
    await flow.start();
    await untilIdentity(flow);
    await flow.submitCredentials(credentials);

    await flow.submitPin('0000');
    expect(notices()).toEqual(['PIN код неправильный']);
    expect(flow.getState().step).toBe('pin');
    expect(core.auth.getState().isAuthenticated).toBe(false);

    right = true;
    await flow.submitPin('1234');
    expect(core.auth.getState()).toMatchObject({ isAuthenticated: true, user: { id: '11' }, lastRegisterId: '3', lastUserId: '11' });
    expect(events.at(-1)).toMatchObject({ type: 'signed-in' });
  });

  it.each([
    ['a backend on this machine is asked even with the network down', 'http://127.0.0.1:5182/api', 1, null],
    ['a remote backend is not asked with the network down', 'https://shop.example/api', 0, 'API недоступен'],
  ])('%s', async (_name, base, pinCalls, notice) => {
    const backend = fakeBackend({ 'POST /pos/auth/pin': { body: { session: demoSession() } } });
    const core = testCore({ fetch: backend.fetch, configuredBase: base, networkUp: () => false });
    await core.vault.write({ token: 'tok-1', session: normalizeSession(demoSession()) });
    const { flow, notices } = setup({}, core);
    const session = normalizeSession(demoSession());
    flow.setState({ step: 'pin', session, login: workingLoginFrom(session) });

    await flow.submitPin('1234');
    expect(backend.calls.filter((call) => call.path === '/pos/auth/pin')).toHaveLength(pinCalls);
    expect(core.auth.getState().isAuthenticated).toBe(notice === null);
    expect(notices()).toEqual(notice === null ? [] : [notice]);
  });

  it('a PIN shorter than four digits never reaches the backend', async () => {
    const { flow, backend, notices } = setup({});
    await flow.submitPin('123');
    expect(backend.calls.filter((call) => call.path === '/pos/auth/pin')).toEqual([]);
    expect(notices()).toEqual(['PIN']);
  });

  it('no active branch signs the device out with the matching message', async () => {
    const { flow, backend, notices } = setup({
      'POST /pos/auth/login': { body: { token: 'tok-1', session: demoSession({ branch: null, register: null }) } },
      'GET /pos/branches': { body: { branches: [], meta: { reason: 'no_branch_access' } } },
      'POST /pos/auth/logout': { body: {} },
    });
    await flow.start();
    await untilIdentity(flow);
    await flow.submitCredentials(credentials);
    expect(notices()).toEqual(['Нет доступа к активным филиалам']);
    expect(flow.getState().step).toBe('credentials');
    expect(backend.calls.some((call) => call.path === '/pos/auth/logout')).toBe(true);
  });

  it('with the backend away a PIN confirmed online before opens the till; when the backend later refuses it, the till is locked', async () => {
    let reachable = true;
    let refuse = false;
    const { flow, core, events } = setup({
      'POST /pos/auth/login': { body: { token: 'tok-1', session: demoSession() } },
      'POST /pos/auth/pin': () => {
        if (!reachable) throw new TypeError('Failed to fetch');
        return refuse ? { status: 403, body: { error: 'PIN', code: 'INVALID_PIN' } } : { body: { session: demoSession() } };
      },
      'GET /health/live': { body: { ok: true } },
    });
    await flow.start();
    await untilIdentity(flow);
    await flow.submitCredentials(credentials);
    await flow.submitPin('1234'); // accepted online: the proof is kept
    core.auth.getState().logout();

    reachable = false;
    await flow.submitPin('1234');
    expect(core.auth.getState()).toMatchObject({ isAuthenticated: true, user: { id: '11' } });
    expect(events.filter((event) => event.type === 'signed-in')).toHaveLength(2);

    reachable = true;
    refuse = true;
    await core.health.check(true);
    await waitUntil(() => events.some((event) => event.type === 'revoked'));
    expect(await core.pinProofs.get('11')).toBeNull();
    flow.stopPolling();
  });
});

async function waitUntil(condition: () => boolean) {
  for (let i = 0; i < 200 && !condition(); i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  expect(condition()).toBe(true);
}
