import type { SafeStorage } from '../../storage/keyValue';

// The installation's own id, sent as `sourceClientId` with every stock- or money-changing call so
// the backend can count this till's cart as its own and the till can recognise its own events.
// The realtime layer keeps it under the same key; whichever runs first creates it.
export const TILL_CLIENT_ID_KEY = 'gardenbook-realtime-client-id';

let inMemory: string | null = null;

export function tillClientId(local: SafeStorage, uuid: () => string = () => crypto.randomUUID()): string {
  const stored = local.readText(TILL_CLIENT_ID_KEY);
  if (stored && stored.trim() !== '') {
    return stored;
  }
  inMemory ??= uuid();
  local.writeText(TILL_CLIENT_ID_KEY, inMemory);
  return inMemory;
}
