// Browser mode against the real backend: the backend serves the built UI and its API from one
// origin, every address of a signed-out till opens the sign-in screen, and it finds the API.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { useBackendAndBrowser } from '../lib/browser.mjs';

describe('browser mode served by the backend', { timeout: 90_000 }, () => {
  const env = useBackendAndBrowser({ before, after });

  async function openPage(route) {
    const page = await env.browser.context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    const response = await page.goto(env.backend.url + route, { waitUntil: 'load' });
    return { page, response, problems };
  }

  // Deep routes must get index.html too, and its assets must load from the root, not from
  // under the route.
  for (const route of ['/', '/orders', '/orders/42/edit', '/settings?tab=updates']) {
    it(`loads the app at ${route} in browser mode with the backend online`, async () => {
      const { page, response, problems } = await openPage(route);
      try {
        assert.equal(response.status(), 200);
        assert.match(response.headers()['content-type'] ?? '', /text\/html/);

        await page.getByRole('heading', { name: 'Вход в систему' }).waitFor();
        assert.equal(new URL(page.url()).pathname, '/login');
        await page.getByText('API online').waitFor();

        assert.equal(await page.evaluate(() => '__VERBIX_HOST__' in window), false);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
  }

  it('answers the liveness check with {"ok":true}', async () => {
    const response = await fetch(env.backend.url + '/api/health/live');
    assert.equal(response.status, 200);
    assert.match(response.headers.get('content-type') ?? '', /application\/json/);
    assert.deepEqual(await response.json(), { ok: true });
  });
});
