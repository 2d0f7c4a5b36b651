// The built UI with a bridge object injected at document start, as the desktop host does: the
// page must take the desktop runtime kind (its session, identity and API calls go through the
// host) and mark the window ready exactly once, except on the customer display page. The bridge
// here is a recorder, not the host.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { useBackendAndBrowser } from '../lib/browser.mjs';

function injectRecordingBridge() {
  const calls = [];
  window.__hostCalls = calls;
  window.__VERBIX_HOST__ = {
    invoke(name, args) {
      calls.push({ name, args });
      return Promise.resolve(name === 'window_mark_ready' ? { ok: true } : null);
    },
    invokeBinary(name, args) {
      calls.push({ name, args, binary: true });
      return Promise.resolve(null);
    },
    listen() {
      return Promise.resolve(() => {});
    },
  };
}

describe('UI inside a host bridge', { timeout: 90_000 }, () => {
  const env = useBackendAndBrowser({ before, after });

  const cases = [
    { route: '/', readyCalls: 1 },
    { route: '/orders', readyCalls: 1 },
    { route: '/?customer-display=1', readyCalls: 0 },
    { route: '/?customer-display=test', readyCalls: 0 },
  ];

  for (const { route, readyCalls } of cases) {
    it(`at ${route} runs as desktop and asks for ready ${readyCalls} time(s)`, async () => {
      const page = await env.browser.context.newPage();
      try {
        await page.addInitScript(injectRecordingBridge);
        const direct = [];
        page.on('request', (request) => {
          if (new URL(request.url()).pathname.startsWith('/api/')) direct.push(request.url());
        });
        await page.goto(env.backend.url + route, { waitUntil: 'load' });
        await page.getByRole('heading', { name: 'Вход в систему' }).waitFor();
        const names = (await page.evaluate(() => window.__hostCalls)).map((call) => call.name);
        for (const name of ['pos_session_read', 'device_identity_get', 'api_request']) {
          assert.ok(names.includes(name), `${name} not called: ${names.join(', ')}`);
        }
        // Inside the host the page never calls the API itself.
        assert.deepEqual(direct, []);

        // Let a few frames pass so a late or repeated ready call would show up.
        await page.evaluate(
          () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
        );
        const calls = await page.evaluate(() => window.__hostCalls);
        const ready = calls.filter((call) => call.name === 'window_mark_ready');
        assert.equal(ready.length, readyCalls);
        if (readyCalls) assert.deepEqual(ready[0].args, {});
      } finally {
        await page.close();
      }
    });
  }
});
