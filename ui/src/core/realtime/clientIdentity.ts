import type { SafeStorage } from '../storage/keyValue';

export const REALTIME_CLIENT_ID_KEY = 'gardenbook-realtime-client-id';

function randomUuid(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, (char) => {
    const digit = Math.floor(Math.random() * 16);
    return (char === 'x' ? digit : (digit & 0x3) | 0x8).toString(16);
  });
}

// One id per installation, kept in local storage (in memory when that fails).
export function realtimeClientId(local: SafeStorage): string {
  const stored = local.readText(REALTIME_CLIENT_ID_KEY);
  if (stored && stored.trim() !== '') return stored;
  const id = randomUuid();
  local.writeText(REALTIME_CLIENT_ID_KEY, id);
  return id;
}
