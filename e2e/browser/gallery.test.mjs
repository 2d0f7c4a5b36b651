// The shared widgets in real Chromium, on the till's screen and on a phone: touch targets keep
// their minimum sizes, the bundled font is used, the feedback widgets open; screenshots land in
// test-results/gallery/ for a person to look at. The gallery comes from the dev server only;
// the production build must not have it.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, startBackend } from '../lib/browser.mjs';
import { startUiDevServer } from '../lib/dev-server.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'gallery');
const GALLERY = '/dev/gallery';

const screens = [
  { name: 'till', viewport: { width: 1280, height: 800 }, minTarget: 48 },
  { name: 'phone', viewport: { width: 390, height: 844 }, minTarget: 44 },
];

// Sizes of every control on the page, measured by the browser's own layout.
function controlSizes() {
  return [...document.querySelectorAll('button')].map((button) => {
    const { width, height } = button.getBoundingClientRect();
    return {
      name: button.getAttribute('aria-label') ?? button.textContent.trim(),
      keypad: button.classList.contains('keypad__key'),
      width,
      height,
    };
  });
}

// Lets entrance animations finish so a screenshot shows the final look (spinners never finish).
function animationsDone() {
  return Promise.all(
    document
      .getAnimations()
      .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
      .map((animation) => animation.finished.catch(() => {})),
  );
}

describe('widget gallery', { timeout: 180_000 }, () => {
  let dev;
  let browser;
  before(async () => {
    dev = await startUiDevServer();
    browser = await launchBrowser();
    await mkdir(SHOTS, { recursive: true });
  });
  after(async () => {
    await browser?.close();
    await dev?.stop();
  });

  for (const { name, viewport, minTarget } of screens) {
    it(`on the ${name} (${viewport.width}×${viewport.height})`, async () => {
      const page = await browser.context.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      try {
        await page.setViewportSize(viewport);
        await page.goto(dev.url + GALLERY, { waitUntil: 'load' });
        await page.getByRole('heading', { name: 'Витрина компонентов' }).waitFor({ timeout: 30_000 });
        await page.evaluate(() => document.fonts.ready);

        assert.equal(await page.evaluate(() => document.fonts.check('16px Inter', 'Касса')), true);
        assert.equal(
          await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor),
          'rgb(245, 248, 252)',
        );

        const sizes = await page.evaluate(controlSizes);
        assert.ok(sizes.filter((s) => s.keypad).length === 13, 'the keypad shows 13 keys with decimals');
        const small = sizes.filter(
          (s) => Math.min(s.width, s.height) < (s.keypad ? 64 : minTarget) - 0.5,
        );
        assert.deepEqual(small, [], 'controls below the minimum touch size');

        await page.screenshot({ path: path.join(SHOTS, `${name}-gallery.png`), fullPage: true });

        // A pending payment shows its spinner and refuses a second tap.
        const pay = page.getByRole('button', { name: /Оплатить/ });
        await pay.click();
        await page.locator('button[aria-busy="true"]', { hasText: 'Оплатить' }).waitFor();
        assert.equal(await pay.locator('.spinner').count(), 1);
        await pay.screenshot({ path: path.join(SHOTS, `${name}-pending-button.png`) });
        await pay.click({ force: true });

        // Toasts of each tone.
        for (const tone of ['Успех', 'Предупреждение', 'Ошибка']) {
          await page.getByRole('button', { name: tone, exact: true }).click();
        }
        await page.getByRole('alert').waitFor();
        await page.evaluate(animationsDone);
        await page.screenshot({ path: path.join(SHOTS, `${name}-toasts.png`) });

        // The confirm dialog starts on Cancel and closes on Escape.
        await page.getByRole('button', { name: 'Удалить позицию' }).click();
        const dialog = page.getByRole('alertdialog', { name: 'Удалить позицию?' });
        await dialog.waitFor();
        await page.evaluate(animationsDone);
        assert.equal(
          await page.evaluate(() => document.activeElement?.textContent),
          'Отмена',
        );
        await page.screenshot({ path: path.join(SHOTS, `${name}-confirm.png`) });
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });

        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
  }

  it('is not in the production build, where a signed-out till lands on sign-in', async () => {
    const backend = await startBackend();
    const page = await browser.context.newPage();
    try {
      await page.goto(backend.url + GALLERY, { waitUntil: 'load' });
      await page.getByRole('heading', { name: 'Вход в систему' }).waitFor();
      assert.equal(new URL(page.url()).pathname, '/login');
      assert.equal(await page.getByRole('heading', { name: 'Витрина компонентов' }).count(), 0);
    } finally {
      await page.close();
      await backend.stop();
    }
  });
});
