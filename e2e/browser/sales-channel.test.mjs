// The quick workflow's sales channel, in Chromium against the real backend with the demo flower
// shop: a shop that requires a channel asks for one when a quick-workflow receipt is paid, and
// the sale reaches the backend once with that channel and the quick workflow mark.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { useBackendAndBrowser } from '../lib/browser.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { apiClient, openShift, signInOwner } from '../lib/selling-page.mjs';
import { setSystemBehavior } from '../lib/shop-settings.mjs';

const TILL = { width: 1280, height: 800 };

describe('the quick workflow sales channel', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let page;
  let api;
  let branchId;
  const problems = [];

  before(async () => {
    const shop = parseDemoShop(env.backend.lines());
    setSystemBehavior(env.backend.dataDir, shop.organisation, 'requireSalesChannelForSale', true);
    const owner = shop.byRole('owner');
    page = await env.browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    // This till works in the quick mode, as chosen in its settings.
    await page.addInitScript(() => {
      if (!localStorage.getItem('gardenbook-settings')) {
        localStorage.setItem('gardenbook-settings', JSON.stringify({ state: { operationMode: 'quick' }, version: 13 }));
      }
    });
    await page.setViewportSize(TILL);
    ({ branchId } = await signInOwner(page, env.backend.url, shop, owner));
    api = await apiClient(env.backend.url, { organisation: shop.organisation, login: owner.login, password: owner.password, pin: owner.pin });
    await openShift(page, '100000');
  });

  after(() => {
    assert.deepEqual(problems, []);
  });

  it('asks for the channel at payment and sends the chosen one', async () => {
    await page.locator('button.product-tile:not([disabled])').first().click();
    await page.getByRole('group', { name: 'Быстрая оплата' }).getByRole('button', { name: 'Наличные' }).click();
    const dialog = page.getByRole('dialog', { name: 'Закрытие чека' });
    await dialog.getByText('Выберите канал продаж').waitFor();
    assert.equal((await api(`/sales?branchId=${branchId}`)).sales.length, 0, 'nothing is sent before the channel is chosen');
    await dialog.getByRole('button', { name: /Instagram/ }).click();
    await page.getByRole('status', { name: 'Продажа проведена' }).waitFor();

    const { sales } = await api(`/sales?branchId=${branchId}`);
    assert.equal(sales.length, 1);
    assert.equal(sales[0].salesChannelId, 'instagram');
    assert.equal(sales[0].salesChannelName, 'Instagram');
    assert.equal(sales[0].quickWorkflow, true);
  });
});
