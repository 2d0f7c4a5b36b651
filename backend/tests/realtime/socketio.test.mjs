// The backend's realtime channel with the real socket.io-client (the version
// the app ships), against the real binary and a real SQLite file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';

import { api, seedShop, startBackend, tempFolder } from './lib/backend.mjs';
import { startGate } from './lib/gate.mjs';
import { nextEvent, tillSocket, until } from './lib/till_socket.mjs';

const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

// A fresh backend and shop per test; sockets opened through `open` are closed after it.
async function withShop(options, run) {
  const folder = tempFolder();
  const db = join(folder.path, 'shop.sqlite');
  const sockets = [];
  const cleanups = [];
  const context = {
    after(cleanup) {
      cleanups.push(cleanup);
    },
    backend: await startBackend(db),
    shop: null,
    open(url, till, overrides) {
      const socket = tillSocket(url, till, overrides);
      sockets.push(socket);
      return socket;
    },
    async restart() {
      const { port } = context.backend;
      await context.backend.stop();
      context.backend = await startBackend(db, port);
    },
    force(token, sourceClientId) {
      return api(context.backend.url, 'POST', '/api/sync/force', token, { sourceClientId });
    },
  };
  context.shop = seedShop(db, options);
  try {
    await run(context);
  } finally {
    for (const socket of sockets) socket.disconnect();
    for (const cleanup of cleanups) await cleanup();
    await context.backend.stop();
    folder.remove();
  }
}

test('a till connects with its session token; a wrong one is refused with the reason', () =>
  withShop({}, async ({ backend, shop, open }) => {
    const till = shop.tills[0];
    const socket = open(backend.url, { ...till, token: 'not-a-session' });
    const refusal = await nextEvent(socket, 'connect_error');
    assert.equal(refusal.data.code, 'POS_SESSION_REQUIRED');
    assert.match(refusal.message, /Войдите снова/);
    assert.equal(socket.active, false, 'a refused socket waits for the app to connect again');

    socket.auth = { ...socket.auth, token: till.token };
    const ready = nextEvent(socket, 'realtime:ready');
    socket.connect();
    await nextEvent(socket, 'connect');
    assert.equal(typeof socket.id, 'string');
    assert.equal((await ready).socketId, socket.id);
  }));

test('pushed changes arrive in sequence order on WebSocket and on polling, as a pull returns them', () =>
  withShop({ tills: 3 }, async ({ backend, shop, open, force }) => {
    const [first, second] = shop.tills;
    const onWebSocket = open(backend.url, first);
    const onPolling = open(backend.url, second, { transports: ['polling'], tryAllTransports: false });
    await Promise.all([nextEvent(onWebSocket, 'connect'), nextEvent(onPolling, 'connect')]);
    const heard = new Map([[onWebSocket, []], [onPolling, []]]);
    const nudges = [];
    for (const socket of heard.keys()) {
      socket.on('sync:event', (event) => heard.get(socket).push(event));
      socket.on('pos:commands:available', (payload) => nudges.push(payload));
    }

    // Concurrent writes: the one writer commits them in some order, and that order is the sequence.
    const writes = range(1, 12).map((i) => force(shop.owner.token, `writer-${i}`));
    // A command to the third till is a nudge for its device only, outside the sequence.
    writes.push(api(backend.url, 'POST', '/api/admin/registers/3/commands', shop.owner.token, { command: 'logout' }));
    for (const reply of await Promise.all(writes)) assert.equal(reply.status, 200);

    await until(() => [...heard.values()].every((events) => events.length === 12), 10_000, 'twelve events each');
    const pulled = await api(backend.url, 'GET', '/api/pos/sync/pull?since=0&branchId=1', first.token);
    assert.deepEqual(pulled.body.events.map((event) => event.seq), range(1, 12));
    for (const events of heard.values()) assert.deepEqual(events, pulled.body.events);
    assert.equal(onWebSocket.io.engine.transport.name, 'websocket');
    assert.equal(onPolling.io.engine.transport.name, 'polling');
    assert.deepEqual(nudges, []);
  }));

test('realtime:ping is acknowledged inside the till\'s 5 s on both transports', () =>
  withShop({}, async ({ backend, shop, open }) => {
    const sockets = [
      open(backend.url, shop.tills[0]),
      open(backend.url, shop.tills[1], { transports: ['polling'], tryAllTransports: false }),
    ];
    await Promise.all(sockets.map((socket) => nextEvent(socket, 'connect')));
    for (const socket of sockets) {
      for (let i = 0; i < 3; i++) {
        const ack = await socket.timeout(5000).emitWithAck('realtime:ping', { clientId: 'c' });
        assert.equal(ack.ok, true);
      }
    }
  }));

test('a till whose WebSocket is refused works over long polling', () =>
  withShop({}, async ({ backend, shop, open, force }) => {
    // Browsers send their page's Origin on the WebSocket only; "null" (a sandboxed
    // page) is refused there, while polling, which carries no Origin here, goes through.
    const refused = { extraHeaders: { Origin: 'null' } };
    // The app's options: WebSocket first, then polling for good once it is refused.
    const websocketFirst = open(backend.url, shop.tills[0], refused);
    // The client's defaults: polling first, then an upgrade that is refused.
    const pollingFirst = open(backend.url, shop.tills[1], {
      ...refused,
      transports: ['polling', 'websocket'],
      tryAllTransports: false,
    });
    const upgradeErrors = [];
    pollingFirst.io.on('open', () => pollingFirst.io.engine.on('upgradeError', (error) => upgradeErrors.push(error)));
    await Promise.all([nextEvent(websocketFirst, 'connect'), nextEvent(pollingFirst, 'connect')]);
    assert.deepEqual(websocketFirst.io.engine.transports, ['polling'], 'the WebSocket was tried and dropped');
    await until(() => upgradeErrors.length > 0, 5000, 'the refused upgrade');

    const pushed = [nextEvent(websocketFirst, 'sync:event'), nextEvent(pollingFirst, 'sync:event')];
    assert.equal((await force(shop.owner.token, 'office')).status, 200);
    for (const event of await Promise.all(pushed)) assert.equal(event.seq, 1);
    for (const socket of [websocketFirst, pollingFirst]) {
      assert.equal((await socket.timeout(5000).emitWithAck('realtime:ping', {})).ok, true);
      assert.equal(socket.io.engine.transport.name, 'polling');
    }
  }));

test('a till that lost the backend catches up exactly what it missed, in order, once it is back', () =>
  withShop({}, async (context) => {
    const { shop, open, force } = context;
    const till = shop.tills[0];
    const gate = await startGate(context.backend.port);
    context.after(() => gate.close());
    const socket = open(gate.url, till);
    const url = () => context.backend.url;

    // The till's own rules: one chain; a push at or below the cursor is old, one past
    // cursor + 1 means a gap, so catch up first; on every connect, catch up.
    let cursor = 0;
    const applied = [];
    const pulled = [];
    let chain = Promise.resolve();
    const catchUp = async () => {
      const { latestSeq } = (await api(url(), 'GET', '/api/sync/status', till.token)).body;
      while (cursor < latestSeq) {
        const page = (await api(url(), 'GET', `/api/pos/sync/pull?since=${cursor}&branchId=1`, till.token)).body;
        for (const event of page.events) {
          applied.push(event.seq);
          pulled.push(event.seq);
          cursor = event.seq;
        }
        if (!page.hasMore) break;
      }
    };
    const enqueue = (work) => (chain = chain.then(work).catch((error) => applied.push(`error: ${error}`)));
    socket.on('connect', () => enqueue(catchUp));
    socket.on('sync:event', (event) =>
      enqueue(async () => {
        if (event.seq > cursor + 1) await catchUp();
        if (event.seq <= cursor) return;
        applied.push(event.seq);
        cursor = event.seq;
      }),
    );

    await nextEvent(socket, 'connect');
    // The catch-up of the first connect finds nothing; let it finish before anything happens.
    await chain;
    for (let i = 0; i < 3; i++) await force(shop.owner.token, 'office');
    await until(() => cursor === 3, 10_000, 'the first three events');

    // The backend goes away (the till sees its connection drop) and restarts on its database.
    const dropped = nextEvent(socket, 'disconnect');
    gate.shut();
    await dropped;
    await context.restart();
    for (let i = 0; i < 5; i++) assert.equal((await force(shop.owner.token, 'office')).status, 200);
    gate.open();

    await until(() => cursor === 8, 20_000, 'the missed events');
    await force(shop.owner.token, 'office');
    await until(() => cursor === 9, 10_000, 'the event after reconnecting');
    await chain;
    assert.deepEqual(applied, range(1, 9));
    assert.deepEqual(pulled, range(4, 8), 'the missed events came by pull, the rest were pushed');
  }));

test('a remote logout signs the till out first, then it learns why with its ended session', () =>
  withShop({}, async ({ backend, shop, open }) => {
    const till = shop.tills[0];
    const socket = open(backend.url, till);
    await nextEvent(socket, 'connect');
    const nudge = nextEvent(socket, 'pos:commands:available');
    const issued = await api(backend.url, 'POST', `/api/admin/registers/${till.registerId}/commands`,
      shop.owner.token, { command: 'logout' });
    assert.equal(issued.status, 200);
    const { id } = issued.body.command;
    assert.deepEqual(await nudge, { commandId: id, command: 'logout' });

    assert.equal((await api(backend.url, 'GET', '/api/sync/status', till.token)).status, 401);
    const polled = await api(backend.url, 'POST', '/api/pos/commands/poll', till.token, {});
    assert.deepEqual(polled.body.commands, [{ id, command: 'logout' }]);
    assert.equal((await api(backend.url, 'POST', `/api/pos/commands/${id}/complete`, till.token, {})).status, 200);
    assert.equal((await api(backend.url, 'POST', '/api/pos/commands/poll', till.token, {})).status, 401);

    socket.disconnect();
    const refusal = nextEvent(socket, 'connect_error');
    socket.connect();
    assert.equal((await refusal).data.code, 'POS_SESSION_REQUIRED');
  }));
