// A browser till of a shop without offline mode refuses to take a payment while the backend is
// away, instead of leaving the cashier unsure whether the sale went. Screenshots land in
// test-results/pay-needs-backend/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, startBackend } from '../lib/browser.mjs';
import { runSql } from '../lib/backend-database.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { goInside, openShift, signInOwner } from '../lib/selling-page.mjs';
import { setSystemBehavior } from '../lib/shop-settings.mjs';
import { dismissToasts, toastWith } from '../lib/sign-in-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'pay-needs-backend');

describe('paying on a browser till without offline mode', { timeout: 300_000 }, () => {
  let dataDir;
  let backend;
  let browser;
  let page;

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    dataDir = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-pay-needs-backend-'));
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir });
    const shop = parseDemoShop(backend.lines());
    setSystemBehavior(dataDir, shop.organisation, 'pwaOfflineModeEnabled', false);
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await signInOwner(page, backend.url, shop, shop.byRole('owner'));
  });

  after(async () => {
    await browser?.close();
    await backend?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it('refuses with "Нет соединения с сервером" while the backend is stopped', async () => {
    await openShift(page, '100000');
    await goInside(page, '/sales');
    const tile = page.locator('button.product-tile:not([disabled])').first();
    await tile.click();
    const receipt = page.getByRole('region', { name: 'Открытый чек' });
    await receipt.getByText('Чек пуст').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: /^К оплате/ }).click();
    const pay = page.getByRole('dialog', { name: 'Оплата' }).getByRole('button', { name: 'Провести' });
    await pay.waitFor();
    await dismissToasts(page);
    const salesBefore = runSql(dataDir, 'SELECT count(*) FROM sales;');
    await backend.stop();

    await pay.click();
    await toastWith(page, 'Нет соединения с сервером');
    await page.screenshot({ path: path.join(SHOTS, 'refused.png') });
    // The receipt stays for the retry, and nothing reached the backend.
    assert.equal(await receipt.getByText('Чек пуст').count(), 0);
    assert.equal(runSql(dataDir, 'SELECT count(*) FROM sales;'), salesBefore);
  });
});
