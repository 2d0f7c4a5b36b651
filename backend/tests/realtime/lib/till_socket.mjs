// A till's realtime connection with the options the app opens it with, and
// waiting for one event with a deadline.
import { io } from 'socket.io-client';

export function tillSocket(url, till, overrides = {}) {
  const ids = {
    storeId: '1',
    registerId: String(till.registerId ?? ''),
    userId: String(till.userId ?? ''),
  };
  return io(url, {
    path: '/socket.io/',
    transports: ['websocket', 'polling'],
    tryAllTransports: true,
    rememberUpgrade: true,
    timeout: 12_000,
    reconnectionDelay: 500,
    reconnectionDelayMax: 10_000,
    randomizationFactor: 0.5,
    auth: { ...ids, clientId: till.clientId, token: till.token },
    query: ids,
    forceNew: true,
    ...overrides,
  });
}

export function nextEvent(emitter, event, ms = 10_000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      emitter.off(event, listener);
      reject(new Error(`no "${event}" within ${ms} ms`));
    }, ms);
    const listener = (...args) => {
      clearTimeout(timer);
      resolve(args.length > 1 ? args : args[0]);
    };
    emitter.once(event, listener);
  });
}

// Resolves once `check()` holds, polling every 10 ms; rejects after `ms`.
export async function until(check, ms = 10_000, what = 'condition') {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`${what} not reached within ${ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
