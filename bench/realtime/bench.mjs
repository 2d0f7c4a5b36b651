// See ./run. Writes go one at a time, each waiting until every till has its
// event, so a sample is one write's way through the server to one till.
import { loadavg, cpus } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { api, seedShop, startBackend, tempFolder } from '../../backend/tests/realtime/lib/backend.mjs';
import { nextEvent, tillSocket, until } from '../../backend/tests/realtime/lib/till_socket.mjs';

const CLIENTS = 20;
const WARM_UP = 20;
const WRITES = Number(process.env.WRITES ?? 300);
const ECHO_ROUNDS = Number(process.env.ECHO_ROUNDS ?? 300);
const TARGET_P99_MS = 50;

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
const summary = (samples) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return { median: quantile(sorted, 0.5), p99: quantile(sorted, 0.99), max: sorted.at(-1), n: sorted.length };
};
const ms = (value) => `${value.toFixed(2).padStart(7)} ms`;

async function measure(transport) {
  const folder = tempFolder();
  const db = join(folder.path, 'shop.sqlite');
  const backend = await startBackend(db);
  const shop = seedShop(db, { tills: CLIENTS });
  const options = transport === 'polling' ? { transports: ['polling'], tryAllTransports: false } : {};
  const sockets = shop.tills.map((till) => tillSocket(backend.url, till, options));
  try {
    await Promise.all(sockets.map((socket) => nextEvent(socket, 'connect')));
    // Let the WebSockets finish their upgrade before timing anything.
    await until(() => sockets.every((s) => s.io.engine.transport.name === transport), 10_000, transport);

    let sentAt = 0;
    let expected = 0;
    let arrived = 0;
    let firstAt = 0;
    const push = [];
    // From the first till having the event to each other one: the fan-out alone,
    // without the write's own parsing, transaction and commit.
    const fanOut = [];
    for (const socket of sockets) {
      socket.on('sync:event', (event) => {
        if (event.seq !== expected) throw new Error(`seq ${event.seq} while waiting for ${expected}`);
        const now = performance.now();
        if (arrived === 0) firstAt = now;
        if (expected > WARM_UP) {
          push.push(now - sentAt);
          fanOut.push(now - firstAt);
        }
        arrived++;
      });
    }
    const answered = [];
    for (expected = 1; expected <= WARM_UP + WRITES; expected++) {
      arrived = 0;
      sentAt = performance.now();
      const reply = await api(backend.url, 'POST', '/api/sync/force', shop.owner.token, { sourceClientId: 'bench' });
      if (reply.status !== 200) throw new Error(`write answered ${reply.status}`);
      if (expected > WARM_UP) answered.push(performance.now() - sentAt);
      await until(() => arrived === CLIENTS, 10_000, `event ${expected} at every till`);
    }

    const echo = [];
    for (let round = 0; round < WARM_UP + ECHO_ROUNDS; round++) {
      const times = await Promise.all(
        sockets.map(async (socket) => {
          const start = performance.now();
          await socket.timeout(5000).emitWithAck('realtime:ping', { clientId: 'bench' });
          return performance.now() - start;
        }),
      );
      if (round >= WARM_UP) echo.push(...times);
    }
    return { push: summary(push), fanOut: summary(fanOut), answered: summary(answered), echo: summary(echo) };
  } finally {
    for (const socket of sockets) socket.disconnect();
    await backend.stop();
    folder.remove();
  }
}

const results = {};
for (const transport of ['websocket', 'polling']) results[transport] = await measure(transport);

console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores`);
console.log(`${CLIENTS} tills on loopback, ${WRITES} writes, ${ECHO_ROUNDS} echo rounds (all tills at once)`);
console.log('                                        median        p99        max');
for (const [transport, r] of Object.entries(results)) {
  console.log(`${transport}:`);
  console.log(`  write sent -> event at a till     ${ms(r.push.median)} ${ms(r.push.p99)} ${ms(r.push.max)}`);
  console.log(`  first till -> each other till     ${ms(r.fanOut.median)} ${ms(r.fanOut.p99)} ${ms(r.fanOut.max)}`);
  console.log(`  emitWithAck echo round trip       ${ms(r.echo.median)} ${ms(r.echo.p99)} ${ms(r.echo.max)}`);
  console.log(`  (the write's own HTTP answer      ${ms(r.answered.median)} ${ms(r.answered.p99)} ${ms(r.answered.max)})`);
}
const met = results.websocket.push.p99 < TARGET_P99_MS;
console.log(met ? `target met: WebSocket push p99 < ${TARGET_P99_MS} ms` : `TARGET MISSED: WebSocket push p99 >= ${TARGET_P99_MS} ms`);
process.exit(met ? 0 : 1);
