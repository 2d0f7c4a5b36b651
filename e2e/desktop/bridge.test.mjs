// The page's host object on the real app:// origin: command errors, events,
// the binary invoke path and the asset scheme's answers.
import {createServer} from 'node:http';
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {desktopSession, managedHostWindows, pageServer, sleep, waitFor, wmClose}
  from '../lib/desktop.mjs';

const csp = "default-src 'self'; img-src 'self' data: blob: https:; style-src 'self' 'unsafe-inline'; " +
    "font-src 'self' data:; script-src 'self'; connect-src 'self' http://127.0.0.1:* " +
    'http://localhost:* https: ws: wss: ipc: app://localhost';

test('the host object on the app origin', async (t) => {
  const d = await desktopSession();
  t.after(() => d.dispose());
  const {session} = d;

  await t.test('it is there, frozen, on app://localhost', async () => {
    assert.deepEqual(await session.script(`
      const h = window.__VERBIX_HOST__;
      return [location.origin, Object.isFrozen(h), typeof h.invoke, typeof h.invokeBinary, typeof h.listen];`),
    ['app://localhost', true, 'function', 'function', 'function']);
  });

  await t.test('results keep the key order of the host records', async () => {
    const keys = await session.asyncScript(`
      const h = window.__VERBIX_HOST__;
      Promise.all([h.invoke('window_get_display_mode'), h.invoke('customer_display_monitors')])
        .then(([mode, monitors]) => done([Object.keys(mode), monitors, Object.keys(monitors[0])]));`);
    assert.deepEqual(keys[0], ['ok', 'mode', 'fullscreen', 'maximized']);
    // The one screen of the test display, in physical pixels.
    assert.equal(keys[1].length, 1);
    assert.deepEqual(keys[2],
                     ['id', 'name', 'width', 'height', 'x', 'y', 'scaleFactor', 'primary']);
    assert.deepEqual([keys[1][0].width, keys[1][0].height, keys[1][0].primary], [1920, 1080, true]);
  });

  await t.test('errors reject with the host message as an Error', async () => {
    assert.deepEqual(await session.invoke('no_such_command'), {error: 'command no_such_command not found'});
    const bad = await session.invoke('window_set_close_permission', {allowed: 'yes'});
    assert.match(bad.error, /allowed/);
    // An extra key is ignored.
    assert.deepEqual(await session.invoke('window_set_close_permission', {allowed: true, extra: 1}),
                     {ok: {ok: true, allowed: true}});
  });

  await t.test('sync calls answer in the order they were made', async () => {
    const order = await session.asyncScript(`
      const h = window.__VERBIX_HOST__;
      const seen = [];
      Promise.all([true, false, true, false].map((allowed, i) =>
        h.invoke('window_set_close_permission', {allowed}).then((r) => seen.push([i, r.allowed]))))
        .then(() => h.invoke('window_set_close_permission', {allowed: true}))
        .then(() => done(seen));`);
    assert.deepEqual(order, [[0, true], [1, false], [2, true], [3, false]]);
  });

  await t.test('an async command does not hold up the calls behind it', async () => {
    let hits = 0;
    const slow = createServer((req, res) => {
      hits += 1;
      setTimeout(() => res.writeHead(200, {'content-type': 'application/json'}).end('{"slow":true}'),
                 1500);
    });
    await new Promise((r) => slow.listen(0, '127.0.0.1', r));
    try {
      const url = `http://127.0.0.1:${slow.address().port}/api/slow`;
      const r = await session.asyncScript(`
        const h = window.__VERBIX_HOST__;
        const t0 = performance.now();
        const order = [];
        Promise.all([
          h.invoke('api_request', {input: {url: ${JSON.stringify(url)}, method: 'GET'}})
            .then((v) => { order.push('api'); return v; }),
          new Promise((r) => setTimeout(r, 200))
            .then(() => h.invoke('window_get_display_mode'))
            .then(() => order.push('sync')),
        ]).then(([api]) => done({order, status: api.status, ms: performance.now() - t0}),
                (e) => done({error: e.message}));`);
      assert.deepEqual(r.order, ['sync', 'api'], JSON.stringify(r));
      assert.equal(r.status, 200);
      assert.ok(r.ms >= 1400, `api_request answered after ${r.ms} ms`);
      assert.equal(hits, 1);
    } finally {
      await new Promise((r) => slow.close(r));
    }
  });

  await t.test('events reach current subscribers only', async () => {
    await session.asyncScript(`
      const h = window.__VERBIX_HOST__;
      window.__seen = {a: 0, b: 0};
      (async () => {
        const offA = await h.listen('window:close-denied', () => window.__seen.a++);
        await h.listen('window:close-denied', (p) => { if (p === null) window.__seen.b++; });
        offA();
        offA();  // a second call is harmless
        await h.invoke('window_set_close_permission', {allowed: false});
        done(true);
      })().catch((e) => done(String(e)));`);
    const [id] = await waitFor(async () => {
      const ids = await managedHostWindows();
      return ids.length > 0 && ids;
    }, {timeoutMs: 10000, what: 'the window'});
    await wmClose(id);
    await waitFor(async () => (await session.script('return window.__seen.b')) === 1,
                  {timeoutMs: 5000, what: 'the event'});
    await sleep(300);
    assert.deepEqual(await session.script('return window.__seen'), {a: 0, b: 1});
    await session.invoke('window_set_close_permission', {allowed: true});
  });

  await t.test('the binary path carries a command with raw bytes', async () => {
    const r = await session.asyncScript(`
      const h = window.__VERBIX_HOST__;
      const bytes = new Uint8Array(1 << 20).fill(7);
      Promise.allSettled([
        h.invokeBinary('window_get_display_mode', {}, bytes),
        h.invokeBinary('no_such_command', {}, bytes),
        h.invokeBinary('window_set_close_permission', {}, bytes),
      ]).then((all) => done(all.map((s) => s.status === 'fulfilled' ? {ok: s.value} : {error: s.reason.message})));`);
    assert.equal(r[0].ok.ok, true);
    assert.ok(['fullscreen', 'windowed'].includes(r[0].ok.mode));
    assert.deepEqual(r[1], {error: 'command no_such_command not found'});
    assert.match(r[2].error, /allowed/);
  });

  await t.test('offline data sent as text over the binary path is stored and read back', async () => {
    const r = await session.asyncScript(`
      const h = window.__VERBIX_HOST__;
      const doc = {queue: [{clientSaleId: 'sale-1', total: 15000}], note: 'Роза'};
      const text = (v) => new TextEncoder().encode(v);
      h.invokeBinary('offline_data_write', {}, text(JSON.stringify(doc)))
        .then(() => h.invokeBinary('offline_data_write', {}, text('{"queue": [')).catch((e) => e.message))
        .then((refused) => h.invoke('offline_data_read', {}).then((back) => done({refused, back})));`);
    assert.match(r.refused, /not valid JSON/);
    assert.deepEqual(r.back, {queue: [{clientSaleId: 'sale-1', total: 15000}], note: 'Роза'});
  });

  await t.test('a malformed frame is answered 400 and GET on the path is refused', async () => {
    const r = await session.asyncScript(`
      const url = 'app://localhost/__verbix/invoke/window_get_display_mode';
      Promise.all([
        fetch(url, {method: 'POST', body: new Uint8Array([0, 0, 0, 50, 123])}),
        fetch(url, {method: 'POST', body: new Uint8Array([0, 0])}),
        fetch(url),
      ]).then(async (rs) => done(await Promise.all(rs.map(async (x) => [x.status, (await x.json()).ok]))))
        .catch((e) => done(String(e)));`);
    assert.deepEqual(r, [[400, false], [400, false], [405, false]]);
  });

  await t.test('assets carry the CSP and unknown routes answer index.html', async () => {
    const r = await session.asyncScript(`
      Promise.all(['/index.html', '/orders/42', '/'].map((p) => fetch(p)))
        .then(async (rs) => done(await Promise.all(rs.map(async (x) => ({
          status: x.status,
          type: x.headers.get('content-type'),
          csp: x.headers.get('content-security-policy'),
          body: await x.text(),
        }))))).catch((e) => done(String(e)));`);
    assert.equal(r.length, 3);
    for (const x of r) {
      assert.equal(x.status, 200);
      assert.match(x.type, /^text\/html/);
      assert.equal(x.csp, csp);
      assert.equal(x.body, r[0].body);
    }
  });

  // Last: it leaves the app origin.
  await t.test('a page from another origin may not call the host', async () => {
    const other = await pageServer('<!doctype html><p>elsewhere</p>');
    try {
      await session.navigate(other.url);
      await waitFor(() => session.script('return document.readyState === "complete" && !!window.__VERBIX_HOST__'),
                    {timeoutMs: 10000, what: 'the other page'});
      assert.deepEqual(await session.invoke('window_get_display_mode'),
                       {error: 'this page may not call the host'});
      const binary = await session.asyncScript(`
        window.__VERBIX_HOST__.invokeBinary('window_get_display_mode', {}, new Uint8Array(4))
          .then(() => done('answered'), (e) => done('rejected'));`);
      assert.equal(binary, 'rejected');
    } finally {
      await other.close();
    }
  });
});
