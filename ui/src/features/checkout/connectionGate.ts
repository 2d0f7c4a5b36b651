// A browser till of a shop without offline mode cannot keep a sale for later: it asks the
// backend before sending, so the cashier learns of a lost connection before taking the money.
export const NO_CONNECTION = {
  title: 'Нет соединения с сервером',
  text: 'Продажа и оплата не отправлены. Восстановите связь и повторите.',
};

export interface ConnectionFacts {
  browser: boolean;
  offlineMode: boolean;
}

// Whether the backend must answer before the sale goes: only a browser without offline mode.
export function needsBackendBeforeSale(facts: ConnectionFacts): boolean {
  return facts.browser && !facts.offlineMode;
}

// Refuses when the device is offline or the backend does not answer its health check.
export async function backendReadyForSale(facts: ConnectionFacts, deviceOnline: () => boolean, healthy: () => Promise<boolean>): Promise<boolean> {
  if (!needsBackendBeforeSale(facts)) return true;
  if (!deviceOnline()) return false;
  return healthy().catch(() => false);
}
