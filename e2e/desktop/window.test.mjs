// The main window driven through WebKitWebDriver: the ready handshake, the
// watchdog, the close guard and the display modes, against the real host.
import {readdir} from 'node:fs/promises';
import path from 'node:path';
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {desktopSession, freshHome, hostWindows, managedHostWindows, pageServer, sleep, waitFor, wmClose}
  from '../lib/desktop.mjs';

// A page that never says it is ready, so the test decides when it is.
const silentPage = '<!doctype html><html><body><p>waiting</p></body></html>';

async function withSilentPage(fn) {
  const server = await pageServer(silentPage);
  const d = await desktopSession(['--start-url', server.url]);
  try {
    await fn(d.session);
  } finally {
    await d.dispose();
    await server.close();
  }
}

const visible = async () => (await hostWindows({visibleOnly: true})).length > 0;

// Collects the page's "window:close-denied" events in window.__denied.
const listenCloseDenied = (session) => session.asyncScript(`
  window.__denied = 0;
  window.__VERBIX_HOST__.listen('window:close-denied', (p) => {
    if (p === null) window.__denied += 1; else window.__denied += 1000;
  }).then(() => done(true), (e) => done(String(e)));`);

test('the window stays hidden until the page reports ready, then shows', async () => {
  await withSilentPage(async (session) => {
    await sleep(1500);
    assert.equal(await visible(), false, 'visible before window_mark_ready');
    // As the UI does it: on the next animation frame, which a hidden page
    // must still get.
    assert.deepEqual(await session.asyncScript(`
      requestAnimationFrame(() => window.__VERBIX_HOST__.invoke('window_mark_ready', {})
        .then(done, (e) => done(e.message)));`), {ok: true});
    await waitFor(visible, {timeoutMs: 5000, what: 'the window to show'});
    // A second ready call changes nothing and still answers ok.
    assert.deepEqual(await session.invoke('window_mark_ready'), {ok: {ok: true}});
    assert.equal((await managedHostWindows()).length, 1);
  });
});

test('a page that never reports ready is shown by the watchdog after about 10 s', async () => {
  await withSilentPage(async (session) => {
    const started = Date.now();
    await sleep(6000);
    assert.equal(await visible(), false, 'shown long before the watchdog');
    await waitFor(visible, {timeoutMs: 9000, intervalMs: 200, what: 'the watchdog to show the window'});
    const waited = Date.now() - started;
    assert.ok(waited >= 7000 && waited <= 14000, `shown after ${waited} ms`);
    assert.equal(await session.script('return document.readyState'), 'complete');
  });
});

test('the close guard refuses window_close and window-manager closes while closing is off',
     async () => {
  await withSilentPage(async (session) => {
    await session.invoke('window_mark_ready');
    await waitFor(visible, {timeoutMs: 5000, what: 'the window to show'});
    assert.equal(await listenCloseDenied(session), true);
    assert.deepEqual(await session.invoke('window_set_close_permission', {allowed: false}),
                     {ok: {ok: true, allowed: false}});

    assert.deepEqual(await session.invoke('window_close'), {ok: {ok: false, reason: 'forbidden'}});
    await sleep(500);
    assert.equal(await session.script('return window.__denied'), 0, 'window_close emitted an event');

    const [id] = await managedHostWindows();
    assert.ok(id, 'the window manager knows the window');
    for (const attempt of [1, 2]) {
      await wmClose(id);
      await waitFor(async () => (await session.script('return window.__denied')) === attempt,
                    {timeoutMs: 5000, what: `close-denied event ${attempt}`});
    }
    await sleep(500);
    assert.equal(await session.script('return window.__denied'), 2, 'one event per attempt');
    assert.deepEqual(await managedHostWindows(), [id], 'the window survived');

    // With closing allowed the same command closes it; the page goes with
    // the window, so its answer may never arrive.
    await session.invoke('window_set_close_permission', {allowed: true});
    await session.script(
        "setTimeout(() => window.__VERBIX_HOST__.invoke('window_close'), 200); return true;");
    await waitFor(async () => (await managedHostWindows()).length === 0,
                  {timeoutMs: 5000, what: 'the window to close'});
  });
});

test('toggling the display mode goes windowed, then back to fullscreen', async () => {
  await withSilentPage(async (session) => {
    await session.invoke('window_mark_ready');
    await waitFor(visible, {timeoutMs: 5000, what: 'the window to show'});
    await waitFor(async () => (await session.invoke('window_get_display_mode')).ok?.fullscreen,
                  {timeoutMs: 5000, what: 'the initial fullscreen'});
    const first = await session.invoke('window_toggle_display_mode');
    assert.deepEqual(first, {ok: {ok: true, mode: 'windowed', fullscreen: false, maximized: false}});
    await sleep(300);
    assert.equal((await session.invoke('window_get_display_mode')).ok.mode, 'windowed');
    const second = await session.invoke('window_toggle_display_mode');
    assert.equal(second.ok.mode, 'fullscreen');
    assert.equal(second.ok.fullscreen, true);
    await sleep(300);
    assert.equal((await session.invoke('window_get_display_mode')).ok.mode, 'fullscreen');
  });
});

test('page storage survives a restart in the data folder', async (t) => {
  const home = await freshHome();
  t.after(() => home.cleanup());
  const first = await desktopSession([], {home});
  try {
    await first.session.script("localStorage.setItem('verbix-e2e', 'kept'); return true;");
  } finally {
    await first.dispose();
  }
  const second = await desktopSession([], {home});
  try {
    assert.equal(await second.session.script("return localStorage.getItem('verbix-e2e');"), 'kept');
  } finally {
    await second.dispose();
  }
  const webview = path.join(home.env.XDG_DATA_HOME, 'app.verbix.pos', 'webview');
  assert.ok((await readdir(webview)).length > 0, `${webview} is empty`);
});
