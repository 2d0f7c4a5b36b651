import { ApiHttpError } from '../../api/errors';
import { isObject } from '../../../domain/shared/json';

// A request body as sent and as kept in local storage.
type Json = Record<string, unknown>;
import type { SafeStorage } from '../../storage/keyValue';

// A money operation a browser sent without hearing the answer may be on the server already. Its
// copy stays in local storage until an answer settles it, and goes out again, under its own client
// id, before anything newer of the same kind and place: the backend then answers it as a repeat
// instead of booking the money twice.

export const EARLIER_OPERATION_CONFIRMED =
  'Предыдущая операция подтверждена. Обновите журнал операций и проверьте результат перед повторной отправкой.';

const PREFIX = 'verbix:pending-money:v1:';

export function pendingMoneyKey(parts: readonly string[]): string {
  return PREFIX + JSON.stringify(parts);
}

// The same operation whatever ids the till gave it.
function sameOperation(left: Json, right: Json): boolean {
  const strip = (body: Json) =>
    JSON.stringify(Object.entries(body).filter(([key]) => key !== 'sourceClientId' && !/^client[A-Za-z]*Id$/.test(key)).sort(([a], [b]) => a.localeCompare(b)));
  return strip(left) === strip(right);
}

// A refusal that settles the request: the backend looked at it and said no.
const isFinalRefusal = (error: unknown) => error instanceof ApiHttpError && error.status >= 400 && error.status < 500 && error.status !== 408 && error.status !== 429;

export interface PendingSend<T> {
  send(body: Json): Promise<T>;
  // Forgets the copy this request left, once the offline queue holds the request under the same
  // client id.
  dropOwnCopy(): void;
}

export function pendingMoneySend<T>(storage: SafeStorage, key: string, send: (body: Json) => Promise<T>): PendingSend<T> {
  // The request's own copy, or the earlier one it found; the data service may call send again
  // for a retry, which must send the same.
  let own = false;
  let earlier: Json | null = null;
  return {
    async send(body) {
      if (!own && earlier === null) {
        const stored = storage.readJson(key);
        earlier = isObject(stored) ? stored : null;
        own = earlier === null;
        if (own) storage.writeJson(key, body);
      }
      const sent = earlier ?? body;
      let answer: T;
      try {
        answer = await send(sent);
      } catch (error) {
        if (isFinalRefusal(error)) {
          storage.remove(key);
          own = false;
        }
        throw error;
      }
      storage.remove(key);
      own = false;
      if (earlier && !sameOperation(earlier, body)) throw new Error(EARLIER_OPERATION_CONFIRMED);
      return answer;
    },
    dropOwnCopy() {
      if (own) storage.remove(key);
      own = false;
    },
  };
}
