// The catalog at the counter, in Chromium against the real backend with the demo flower shop:
// on a 1280 × 800 till at least 15 whole cards are in view, in the grid and in the list, each
// still a finger's size; the chosen view is kept on the device. Screenshots of both views at
// 1280 × 800 and 390 × 844 land in test-results/catalog/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { openTillAsOwner } from '../lib/selling-page.mjs';
import { animationsDone } from '../lib/sign-in-page.mjs';

const SHOTS = process.env.CATALOG_SHOTS ?? path.join(repoRoot, 'e2e', 'test-results', 'catalog');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
const TILL_TOUCH = 48;
const PHONE_TOUCH = 44;

describe('the catalog at the counter', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let page;
  const problems = [];

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };
  // The cards wholly inside the catalog's visible area, and the smallest of their sizes.
  const cardsInView = () =>
    page.evaluate(() => {
      const list = document.querySelector('ul[aria-label="Товары"]');
      const view = list.getBoundingClientRect();
      const cards = [...list.querySelectorAll('.product-tile')].map((card) => card.getBoundingClientRect());
      const whole = cards.filter((card) => card.top >= view.top - 0.5 && card.bottom <= view.bottom + 0.5 && card.left >= view.left - 0.5 && card.right <= view.right + 0.5);
      return {
        count: whole.length,
        narrowest: Math.min(...whole.map((card) => card.width)),
        lowest: Math.min(...whole.map((card) => card.height)),
      };
    });
  const view = (name) => page.getByRole('radio', { name });

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    ({ page } = await openTillAsOwner(env, TILL, problems));
    await page.locator('button.product-tile').first().waitFor();
  });

  after(() => {
    assert.deepEqual(problems, []);
  });

  for (const [name, label] of [
    ['grid', 'Плитка'],
    ['list', 'Список'],
  ]) {
    it(`${name}: at least 15 whole cards on the till, touch-sized on the till and on a phone`, async () => {
      await view(label).click();
      assert.equal(await view(label).getAttribute('aria-checked'), 'true');
      const till = await cardsInView();
      assert.ok(till.count >= 15, `${till.count} whole cards in view`);
      assert.ok(till.narrowest >= TILL_TOUCH && till.lowest >= TILL_TOUCH, JSON.stringify(till));
      await shot(`${name}-till`);

      await page.setViewportSize(PHONE);
      const phone = await cardsInView();
      assert.ok(phone.count >= 4, `${phone.count} whole cards on a phone`);
      assert.ok(phone.narrowest >= PHONE_TOUCH && phone.lowest >= PHONE_TOUCH, JSON.stringify(phone));
      await shot(`${name}-phone`);
      await page.setViewportSize(TILL);
    });
  }

  it('keeps the chosen view on this device', async () => {
    await view('Список').click();
    const kept = await page.evaluate(() => localStorage.getItem('verbix-pos-catalog-view'));
    assert.equal(kept, 'list');
  });
});
