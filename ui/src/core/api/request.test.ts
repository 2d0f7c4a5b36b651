import { describe, expect, it, vi } from 'vitest';
import type { ApiRequestInput, ApiRequestResult } from '../host';
import { ApiAdminApprovalPendingError, ApiConnectionError, ApiHttpError } from './errors';
import { createRequest, jsonBody, queryString, type ApiClientDeps, type ApprovalRequest } from './request';

const BASE = 'https://shop.example/api';

interface Reply {
  status: number;
  body: string;
}

const json = (status: number, value: unknown): Reply => ({ status, body: JSON.stringify(value) });
const HTML = '<!DOCTYPE html><html><body>Proxy</body></html>';

// A till in a browser: fetch answers from a script of replies, one per call.
function direct(replies: Array<Reply | Error>, deps: Partial<ApiClientDeps> = {}) {
  const calls: Array<{ url: string; init: RequestInit }> = [];
  const fetch = vi.fn(async (url: RequestInfo | URL, init?: RequestInit) => {
    calls.push({ url: url as string, init: init ?? {} });
    const next = replies.shift() ?? json(200, {});
    if (next instanceof Error) throw next;
    return new Response(next.body === '' ? null : next.body, { status: next.status });
  });
  const request = createRequest({
    baseUrl: () => BASE,
    normalizeBase: (base) => base,
    host: null,
    currentToken: async () => 'tok-1',
    transport: { fetch, sleep: async () => {}, isOnline: () => true },
    ...deps,
  });
  return { request, calls, fetch };
}

// A till inside the desktop host: every call goes through api_request.
function viaHost(replies: Reply[], deps: Partial<ApiClientDeps> = {}) {
  const calls: ApiRequestInput[] = [];
  const host = {
    apiRequest: vi.fn(async (input: ApiRequestInput): Promise<ApiRequestResult> => {
      calls.push(input);
      const next = replies.shift() ?? json(200, {});
      return { ok: next.status < 300, status: next.status, statusText: '', body: next.body, headers: {} };
    }),
  };
  const request = createRequest({
    baseUrl: () => BASE,
    normalizeBase: (base) => base,
    host,
    currentToken: async () => 'tok-1',
    ...deps,
  });
  return { request, calls, host };
}

async function failure(promise: Promise<unknown>): Promise<Error> {
  try {
    await promise;
  } catch (error) {
    return error as Error;
  }
  throw new Error('expected the call to fail');
}

describe('request: reading the answer', () => {
  it.each([
    ['host: 200 HTML page', 'host', { status: 200, body: HTML }, ApiConnectionError, /HTML вместо JSON/],
    ['direct: 200 HTML page', 'direct', { status: 200, body: '  <html><head>' }, ApiConnectionError, /HTML вместо JSON/],
    ['host: empty 400', 'host', { status: 400, body: '' }, ApiHttpError, /^API вернул ошибку 400\. Возможно, сервер ещё не обновлён\.$/],
    ['direct: empty 400', 'direct', { status: 400, body: '' }, ApiHttpError, /^API вернул ошибку 400$/],
    ['host: plain text 502', 'host', { status: 502, body: 'Bad gateway from nginx' }, ApiHttpError, /^Bad gateway from nginx$/],
    ['host: plain text on 200', 'host', { status: 200, body: 'x'.repeat(300) }, ApiHttpError, /^x{180}$/],
    ['error text from the body', 'direct', json(409, { error: 'Касса занята', code: 'X' }), ApiHttpError, /^Касса занята$/],
  ] as const)('%s', async (_name, path, reply, type, message) => {
    const { request } = path === 'host' ? viaHost([reply]) : direct([reply]);
    const error = await failure(request('/pos/registers/1/claim', jsonBody({})));
    expect(error).toBeInstanceOf(type);
    expect(error.message).toMatch(message);
  });

  it.each([
    ['host', { status: 200, body: '' }, {}],
    ['direct', { status: 204, body: '' }, {}],
    ['direct', { status: 200, body: 'not json' }, {}],
    ['host', json(200, { session: { id: 1 } }), { session: { id: 1 } }],
  ] as const)('%s path reads %j as %j', async (path, reply, expected) => {
    const { request } = path === 'host' ? viaHost([reply]) : direct([reply]);
    await expect(request('/pos/auth/lock', jsonBody({}))).resolves.toEqual(expected);
  });

  it('keeps code, permission and the approval demand of an error body', async () => {
    const { request } = direct([json(403, { code: 'POS_ACCESS_DENIED', permission: 'pos.enabled' })]);
    const error = (await failure(request('/pos/auth/pin', jsonBody({ pin: '1234' })))) as ApiHttpError;
    expect(error).toMatchObject({ status: 403, code: 'POS_ACCESS_DENIED', permission: 'pos.enabled' });
    expect(error.approval).toEqual({ permissions: ['pos.enabled'] });
  });
});

describe('request: headers and transport', () => {
  it('sends JSON with the bearer token, and none when skipAuth is set', async () => {
    const { request, calls } = direct([json(200, {}), json(200, {})]);
    await request('/pos/session');
    await request('/pos/auth/login', jsonBody({ login: 'a' }, 'POST', true));
    const [first, second] = calls.map((call) => call.init.headers as Record<string, string>);
    expect(first).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer tok-1' });
    expect(second).toEqual({ 'Content-Type': 'application/json' });
  });

  it('through the host passes lower-case header names and the body text', async () => {
    const { request, calls } = viaHost([json(200, {})]);
    await request('/pos/auth/pin', jsonBody({ pin: '1234' }));
    expect(calls[0]).toEqual({
      url: BASE + '/pos/auth/pin',
      method: 'POST',
      headers: { 'content-type': 'application/json', authorization: 'Bearer tok-1' },
      body: '{"pin":"1234"}',
    });
  });

  it('a direct GET answered 503 twice and 200 the third time succeeds', async () => {
    const { request, fetch } = direct([json(503, {}), json(503, {}), json(200, { ok: 1 })]);
    await expect(request('/pos/branches')).resolves.toEqual({ ok: 1 });
    expect(fetch).toHaveBeenCalledTimes(3);
  });

  it('a direct POST answered 503 fails at once', async () => {
    const { request, fetch } = direct([json(503, { error: 'Перегрузка' }), json(200, {})]);
    const error = await failure(request('/sales', jsonBody({})));
    expect(error).toMatchObject({ status: 503, message: 'Перегрузка' });
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('a read that keeps failing on the network ends as a connection error after three tries', async () => {
    const { request, fetch } = direct([new TypeError('Failed to fetch'), new TypeError('Failed to fetch'), new TypeError('Failed to fetch')]);
    const error = await failure(request('/pos/session'));
    expect(error).toBeInstanceOf(ApiConnectionError);
    expect(error.message).toBe('API недоступен');
    expect(fetch).toHaveBeenCalledTimes(3);
  });
});

describe('request: shared reads', () => {
  it('two reads of the same address at once make one call and get the same object', async () => {
    const { request, fetch } = direct([json(200, { session: 1 }), json(200, { session: 2 })]);
    const [a, b] = await Promise.all([request('/pos/session'), request('/pos/session')]);
    expect(a).toBe(b);
    expect(fetch).toHaveBeenCalledTimes(1);
    // Once settled, the next read goes out again.
    await expect(request('/pos/session')).resolves.toEqual({ session: 2 });
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it('writes are never shared', async () => {
    const { request, fetch } = direct([json(200, {}), json(200, {})]);
    await Promise.all([request('/pos/auth/lock', jsonBody({})), request('/pos/auth/lock', jsonBody({}))]);
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});

describe('request: administrator approval', () => {
  const refusal = json(403, { code: 'ADMIN_APPROVAL_REQUIRED', permission: 'pos.sales.refund', requestHash: 'h1' });

  function approvalCase(replies: Reply[], gate: (request: ApprovalRequest) => Promise<string>, tokens = ['tok-1', 'tok-1']) {
    const tokenSequence = [...tokens];
    const requestApproval = vi.fn(gate);
    const fake = viaHost(replies, {
      requestApproval,
      currentToken: async () => tokenSequence.shift() ?? 'tok-1',
    });
    return { ...fake, requestApproval };
  }

  it('asks for the permission and sends the same request once more with the approval header', async () => {
    const { request, calls, requestApproval } = approvalCase([refusal, json(200, { ok: true })], async () => 'appr-9');
    await expect(request('/sales/5/returns', jsonBody({ clientReturnId: 'r-1' }))).resolves.toEqual({ ok: true });
    expect(requestApproval).toHaveBeenCalledWith({ permissions: ['pos.sales.refund'], requestHash: 'h1', local: false });
    expect(calls).toHaveLength(2);
    expect(calls[1]!.body).toBe(calls[0]!.body);
    expect(calls[1]!.headers).toMatchObject({ 'x-verbix-admin-approval': 'appr-9', authorization: 'Bearer tok-1' });
  });

  const refuse = (message: string) => async (): Promise<string> => Promise.reject(new Error(message));
  it.each<[string, () => Promise<string>, string[] | undefined, string]>([
    ['the session token changed meanwhile', async () => 'appr-9', ['tok-1', 'tok-2'], 'Сеанс кассы изменился. Повторите действие.'],
    ['the administrator cancelled', refuse('Действие отменено: пароль администратора не введён.'), undefined, 'Действие отменено: пароль администратора не введён.'],
    ['the gate failed without a message', refuse(''), undefined, 'Действие отменено.'],
  ])('fails with 499 when %s, without sending again', async (_name, gate, tokens, message) => {
    const { request, calls } = approvalCase([refusal], gate, tokens ? [...tokens] : undefined);
    const error = await failure(request('/sales/5/returns', jsonBody({})));
    expect(error).toMatchObject({ status: 499, code: 'ADMIN_APPROVAL_CANCELLED', message });
    expect(calls).toHaveLength(1);
  });

  it.each([
    ['a server error', json(502, { error: 'Bad gateway' }), ApiAdminApprovalPendingError],
    ['a refusal', json(409, { error: 'Чек уже возвращён' }), ApiHttpError],
  ])('after approval, %s on the repeat is raised as %o', async (_name, second, type) => {
    const { request } = approvalCase([refusal, second], async () => 'appr-9');
    expect(await failure(request('/sales/5/returns', jsonBody({})))).toBeInstanceOf(type);
  });

  it('does not ask when the refusal names no permission', async () => {
    const { request, requestApproval } = approvalCase([json(403, { code: 'ADMIN_APPROVAL_REQUIRED' })], async () => 'x');
    expect(await failure(request('/sales', jsonBody({})))).toMatchObject({ status: 403 });
    expect(requestApproval).not.toHaveBeenCalled();
  });
});

describe('query strings', () => {
  it.each([
    [{}, ''],
    [{ branchId: '7', search: '', status: 'all', page: null, x: undefined }, '?branchId=7'],
    [{ q: 'роза белая', n: 2 }, '?q=%D1%80%D0%BE%D0%B7%D0%B0+%D0%B1%D0%B5%D0%BB%D0%B0%D1%8F&n=2'],
  ])('%j → %s', (params, expected) => {
    expect(queryString(params)).toBe(expected);
  });
});
