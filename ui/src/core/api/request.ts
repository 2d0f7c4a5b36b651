import { isObject } from '../../domain/shared/json';
import type { HostAdapter } from '../host';
import {
  ApiAdminApprovalPendingError,
  ApiCode,
  ApiConnectionError,
  ApiHttpError,
  HTML_INSTEAD_OF_JSON,
  SESSION_CHANGED,
  type ApprovalDemand,
} from './errors';
import { isIdempotentMethod } from './retry';
import { defaultTransportEnv, sendDirect, sendThroughHost, type Outgoing, type RawAnswer, type TransportEnv } from './transport';

export type JsonObject = Record<string, unknown>;

export interface RequestOptions {
  method?: string;
  headers?: Record<string, string>;
  // JSON text, already serialised.
  body?: string;
  // The sign-in call carries no token even when one is stored.
  skipAuth?: boolean;
  cache?: RequestCache;
  retryMutations?: boolean;
}

export interface ApprovalRequest extends ApprovalDemand {
  local: boolean;
}

export interface ApiClientDeps {
  // The device settings' base address, read at every call.
  baseUrl: () => string;
  normalizeBase: (base: string) => string;
  host: Pick<HostAdapter, 'apiRequest'> | null;
  // The stored POS session's token, or null.
  currentToken: () => Promise<string | null>;
  // Asks an administrator; resolves with the approval token, rejects when refused.
  requestApproval?: (request: ApprovalRequest) => Promise<string>;
  transport?: Partial<TransportEnv>;
}

export type RequestFn = <T extends JsonObject = JsonObject>(path: string, options?: RequestOptions) => Promise<T>;

export function jsonBody(value: unknown, method = 'POST', skipAuth = false): RequestOptions {
  return { method, body: JSON.stringify(value ?? {}), skipAuth };
}

// "?a=1&b=x" from the values that mean something; "all" is the lists' "no filter".
export function queryString(params: Record<string, unknown>): string {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value === null || value === undefined || value === '' || value === 'all') {
      continue;
    }
    const text =
      typeof value === 'string' ? value : typeof value === 'number' || typeof value === 'boolean' ? String(value) : JSON.stringify(value);
    search.append(key, text);
  }
  const text = search.toString();
  return text === '' ? '' : '?' + text;
}

function looksLikeHtml(text: string): boolean {
  const lower = text.trim().toLowerCase();
  return lower.startsWith('<!doctype') || lower.startsWith('<html') || lower.includes('<html');
}

// The answer text as an object, or the error it stands for.
export function readAnswer(answer: RawAnswer): JsonObject {
  const ok = answer.status >= 200 && answer.status < 300;
  let body: unknown = {};
  if (answer.text === '') {
    // An empty failure through the host usually means a backend that predates the endpoint.
    if (answer.viaHost && !ok) {
      throw new ApiHttpError(
        answer.status,
        `API вернул ошибку ${answer.status}. Возможно, сервер ещё не обновлён.`,
      );
    }
  } else {
    try {
      body = JSON.parse(answer.text);
    } catch {
      if (looksLikeHtml(answer.text)) {
        throw new ApiConnectionError(HTML_INSTEAD_OF_JSON);
      }
      if (answer.viaHost) {
        throw new ApiHttpError(answer.status, answer.text.slice(0, 180));
      }
      body = {};
    }
  }
  const object = isObject(body) ? body : {};
  if (!ok) {
    throw httpError(answer.status, object);
  }
  return object;
}

function httpError(status: number, body: JsonObject): ApiHttpError {
  const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : undefined);
  const permission = text(body.permission);
  const permissions = Array.isArray(body.permissions)
    ? body.permissions.filter((entry): entry is string => typeof entry === 'string')
    : permission
      ? [permission]
      : [];
  const approval: ApprovalDemand = { permissions };
  const requestHash = text(body.requestHash);
  if (requestHash) {
    approval.requestHash = requestHash;
  }
  return new ApiHttpError(status, text(body.error) ?? `API вернул ошибку ${status}`, {
    code: text(body.code),
    permission,
    approval,
    body,
  });
}

function hasHeader(headers: Record<string, string>, name: string): boolean {
  const lower = name.toLowerCase();
  return Object.keys(headers).some((key) => key.toLowerCase() === lower);
}

// The one way from the till to its backend. Never shows anything and never navigates: it raises
// the typed errors of errors.ts and lets the caller decide.
export function createRequest(deps: ApiClientDeps): RequestFn {
  const env: TransportEnv = { ...defaultTransportEnv(), ...deps.transport };
  const inFlight = new Map<string, Promise<JsonObject>>();

  const send = async (outgoing: Outgoing): Promise<JsonObject> => {
    let answer: RawAnswer;
    try {
      answer = deps.host ? await sendThroughHost(deps.host, outgoing) : await sendDirect(outgoing, env);
    } catch (error) {
      if (error instanceof ApiConnectionError || error instanceof ApiHttpError) {
        throw error;
      }
      throw new ApiConnectionError(undefined, { cause: error });
    }
    return readAnswer(answer);
  };

  const perform = async (url: string, method: string, options: RequestOptions): Promise<JsonObject> => {
    const headers: Record<string, string> = { ...options.headers };
    if (!hasHeader(headers, 'Content-Type')) {
      headers['Content-Type'] = 'application/json';
    }
    const token = options.skipAuth ? null : await deps.currentToken();
    if (token && !hasHeader(headers, 'Authorization')) {
      headers.Authorization = 'Bearer ' + token;
    }
    const outgoing: Outgoing = {
      url,
      method,
      headers,
      body: options.body,
      cache: options.cache,
      retryMutations: options.retryMutations,
    };
    try {
      return await send(outgoing);
    } catch (error) {
      if (
        !(error instanceof ApiHttpError) ||
        error.code !== ApiCode.adminApprovalRequired ||
        !error.permission
      ) {
        throw error;
      }
      const approvalToken = await obtainApproval(error, token);
      try {
        return await send({ ...outgoing, headers: { ...headers, 'X-Verbix-Admin-Approval': approvalToken } });
      } catch (retryError) {
        // The write may or may not have happened: the caller must not assume either.
        if (
          retryError instanceof ApiConnectionError ||
          (retryError instanceof ApiHttpError && retryError.status >= 500)
        ) {
          throw new ApiAdminApprovalPendingError(undefined, { cause: retryError });
        }
        throw retryError;
      }
    }
  };

  const obtainApproval = async (refusal: ApiHttpError, startToken: string | null): Promise<string> => {
    try {
      if (!deps.requestApproval) {
        throw new Error('Окно подтверждения администратора недоступно.');
      }
      const demand = refusal.approval.permissions.length
        ? refusal.approval
        : { permissions: [refusal.permission ?? ''] };
      const approvalToken = await deps.requestApproval({ ...demand, local: false });
      // An approval given for one cashier's session must not be spent on another's.
      if ((await deps.currentToken()) !== startToken) {
        throw new Error(SESSION_CHANGED);
      }
      return approvalToken;
    } catch (failure) {
      const message = failure instanceof Error && failure.message ? failure.message : 'Действие отменено.';
      throw new ApiHttpError(499, message, { code: ApiCode.adminApprovalCancelled });
    }
  };

  return async <T extends JsonObject = JsonObject>(path: string, options: RequestOptions = {}): Promise<T> => {
    const method = (options.method ?? 'GET').toUpperCase();
    const url = deps.normalizeBase(deps.baseUrl()) + path;
    if (!isIdempotentMethod(method)) {
      return (await perform(url, method, options)) as T;
    }
    const key = method + ':' + url;
    let pending = inFlight.get(key);
    if (!pending) {
      pending = perform(url, method, options).finally(() => inFlight.delete(key));
      inFlight.set(key, pending);
    }
    return (await pending) as T;
  };
}
