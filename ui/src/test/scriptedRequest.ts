import { ApiConnectionError, ApiHttpError } from '../core/api/errors';
import type { RequestFn, RequestOptions } from '../core/api/request';

// A stand-in for the backend in tests of the client's writes and queue: each path answers what the
// test scripted, in order (the last answer repeats), and every call that reached it is recorded.
// It knows none of the shop's rules; a test that needs a refusal scripts the refusal's shape
// (status, code, message), so what is checked is what the client does with it.

type Body = Record<string, unknown>;

export interface ScriptedRefusal {
  refusal: { status: number; code: string; message: string; body?: Body };
}

// An answer, one made from the request (an echo with a server id), or a refusal.
export type ScriptedAnswer = Body | ((body: Body, path: string) => Body) | ScriptedRefusal;

export const refusal = (status: number, code: string, message = `Отказ сервера (${code})`, body?: Body): ScriptedRefusal => ({
  refusal: { status, code, message, ...(body ? { body } : {}) },
});

const isRefusal = (answer: ScriptedAnswer): answer is ScriptedRefusal => typeof answer === 'object' && 'refusal' in answer;

export interface ScriptedCall {
  path: string;
  method: string;
  body: Body;
}

export function scriptedRequest() {
  const scripts: { path: string | RegExp; answers: ScriptedAnswer[] }[] = [];
  const calls: ScriptedCall[] = [];
  const state = {
    down: false,
    // Runs after each answered call: a test can take the backend away right after one.
    afterCall: (_path: string): void => undefined,
  };
  const matches = (pattern: string | RegExp, path: string) => (typeof pattern === 'string' ? pattern === path : pattern.test(path));

  const request = (async (path: string, options?: RequestOptions) => {
    if (state.down) throw new ApiConnectionError();
    const body = (options?.body ? JSON.parse(String(options.body)) : {}) as Body;
    calls.push({ path, method: options?.method ?? 'GET', body });
    const script = scripts.find((entry) => matches(entry.path, path));
    if (!script) throw new Error(`no answer scripted for ${path}`);
    const answer = script.answers.length > 1 ? script.answers.shift() : script.answers[0];
    try {
      if (answer === undefined) throw new Error(`no answer scripted for ${path}`);
      if (isRefusal(answer)) {
        const { status, code, message, body: refusalBody } = answer.refusal;
        throw new ApiHttpError(status, message, { code, ...(refusalBody ? { body: refusalBody } : {}) });
      }
      return typeof answer === 'function' ? answer(body, path) : answer;
    } finally {
      state.afterCall(path);
    }
  }) as RequestFn;

  return {
    request,
    calls,
    state,
    // Answers for a path (or paths matching a pattern), replacing what was scripted for it.
    answer(path: string | RegExp, ...answers: ScriptedAnswer[]) {
      const index = scripts.findIndex((entry) => String(entry.path) === String(path));
      if (index >= 0) scripts.splice(index, 1);
      scripts.push({ path, answers });
    },
    // The bodies sent to a path, in order.
    sent: (path: string | RegExp) => calls.filter((call) => matches(path, call.path)).map((call) => call.body),
  };
}

export type ScriptedBackend = ReturnType<typeof scriptedRequest>;
