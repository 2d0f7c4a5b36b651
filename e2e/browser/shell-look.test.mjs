// The till's frame in a browser against the real backend: the dark theme from the sidebar's switch,
// kept across a reload; the phone layout with its bottom navigation and the connection state in
// sight. Screenshots of the sales and shift screens in both themes at till and phone sizes land in
// test-results/look/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { goInside, openShift, openTillAsOwner } from '../lib/selling-page.mjs';
import { animationsDone, dismissToasts, typePin } from '../lib/sign-in-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'look');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };

const pageBackground = (page) => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
const themeOf = (page) => page.evaluate(() => document.documentElement.dataset.theme);

describe('the shell look', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  const problems = [];
  let till;

  const shot = async (name) => {
    await dismissToasts(till.page);
    await animationsDone(till.page);
    await till.page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };

  const openMenu = async () => {
    await till.page.getByRole('button', { name: 'Открыть меню' }).first().click();
    await till.page.getByTestId('sidebar').waitFor();
  };
  const closeMenu = () => till.page.getByRole('button', { name: 'Свернуть меню' }).click();

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
  });

  it('starts light and turns dark from the sidebar switch', async () => {
    till = await openTillAsOwner(env, TILL, problems);
    const { page } = till;
    await openShift(page, '100000');
    assert.equal(await themeOf(page), 'light');
    const light = await pageBackground(page);

    await openMenu();
    const toggle = page.getByRole('switch', { name: 'Тёмная тема' });
    assert.equal(await toggle.getAttribute('aria-checked'), 'false');
    await toggle.click();
    assert.equal(await toggle.getAttribute('aria-checked'), 'true');
    assert.equal(await themeOf(page), 'dark');
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('theme-dark')));
    const dark = await pageBackground(page);
    assert.notEqual(dark, light, 'the page itself changed colour, not only an attribute');
    await closeMenu();
  });

  it('keeps the dark theme across a reload, from the PIN screen on', async () => {
    const { page, owner } = till;
    await page.reload({ waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    assert.equal(await themeOf(page), 'dark');
    await shot('pin-till-dark');
    await typePin(page, owner.pin);
    await page.getByTestId('shell-place').waitFor();
    await openMenu();
    assert.equal(await page.getByRole('switch', { name: 'Тёмная тема' }).getAttribute('aria-checked'), 'true');
    await closeMenu();
  });

  it('photographs the sales and shift screens in both themes at till and phone sizes', async () => {
    const { page } = till;
    for (const theme of ['dark', 'light']) {
      await page.evaluate((wanted) => {
        const stored = JSON.parse(localStorage.getItem('gardenbook-settings'));
        stored.state.theme = wanted;
        localStorage.setItem('gardenbook-settings', JSON.stringify(stored));
      }, theme);
      await page.setViewportSize(TILL);
      await page.reload({ waitUntil: 'load' });
      await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
      await typePin(page, till.owner.pin);
      await page.getByTestId('shell-place').waitFor();
      assert.equal(await themeOf(page), theme);
      for (const [size, viewport] of [['till', TILL], ['phone', PHONE]]) {
        await page.setViewportSize(viewport);
        await openMenu();
        await shot(`navigation-${size}-${theme}`);
        await closeMenu();
        await goInside(page, '/sales');
        await page.getByRole('region', { name: 'Каталог' }).waitFor();
        await page.waitForTimeout(300);
        await shot(`sales-${size}-${theme}`);
        if (size === 'till') {
          await page.locator('button.product-tile:not([disabled])').first().click();
          await page.locator('.receipt-line').first().waitFor();
          await shot(`sales-receipt-${theme}`);
          await page.locator('.receipt-line .icon-button--danger').first().click();
          await page.locator('.receipt-line').waitFor({ state: 'detached' });
        }
        await goInside(page, '/shift');
        await page.getByText('Кассовая смена').first().waitFor();
        await page.waitForTimeout(300);
        await shot(`shift-${size}-${theme}`);
        await page.getByRole('button', { name: 'Внесение наличных' }).click();
        await page.getByRole('dialog').waitFor();
        await shot(`cash-in-dialog-${size}-${theme}`);
        await page.keyboard.press('Escape');
        await page.getByRole('dialog').waitFor({ state: 'detached' });
      }
      await page.setViewportSize(TILL);
    }
  });

  it('asks before a reload would lose the open receipt, and only then', async () => {
    const { page, owner } = till;
    await goInside(page, '/sales');
    await page.locator('button.product-tile:not([disabled])').first().click();
    await page.locator('.receipt-line').first().waitFor();
    await page.evaluate(() => {
      window.__sameDocument = true;
    });

    const asked = page.waitForEvent('dialog');
    const reload = page.reload({ timeout: 5_000 }).catch(() => 'stayed');
    const dialog = await asked;
    assert.equal(dialog.type(), 'beforeunload');
    await dialog.dismiss();
    assert.equal(await reload, 'stayed');
    assert.equal(await page.evaluate(() => window.__sameDocument), true, 'the page stayed with its receipt');

    await page.locator('.receipt-line .icon-button--danger').first().click();
    await page.locator('.receipt-line').waitFor({ state: 'detached' });
    let askedAgain = false;
    page.once('dialog', (again) => {
      askedAgain = true;
      void again.accept();
    });
    await page.reload({ waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    assert.equal(askedAgain, false, 'an empty receipt reloads without a question');
    await typePin(page, owner.pin);
    await page.getByTestId('shell-place').waitFor();
  });

  it('on a phone: tabs and the connection at the bottom, a header that gives way to the content', async () => {
    const { page } = till;
    await page.setViewportSize(PHONE);
    await goInside(page, '/shift');
    await page.getByText('Кассовая смена').first().waitFor();
    const tabs = page.getByTestId('phone-tab-bar');
    assert.deepEqual(await tabs.getByRole('link').allInnerTexts(), ['Продажа', 'Смена']);
    const connection = page.getByTestId('phone-connection');
    assert.equal(await connection.getAttribute('data-online'), 'true');
    assert.match(await connection.getAttribute('title'), /^Онлайн\. Полная синхронизация/);
    assert.equal(await page.getByTestId('topbar').count(), 0, 'no desktop top bar on a phone');

    // The shift screen is longer than a phone: reading down hides the header, a little back up
    // shows it again.
    const header = page.getByTestId('phone-header');
    const scrollTo = (y) => page.evaluate((to) => window.scrollTo(0, to), y);
    await scrollTo(200);
    await page.locator('[data-testid="phone-header"][data-hidden="true"]').waitFor({ state: 'attached' });
    await scrollTo(185);
    await page.locator('[data-testid="phone-header"][data-hidden="false"]').waitFor();
    assert.ok(await header.isVisible());
    await scrollTo(0);

    // The tab bar stays in view at the bottom and the receipt's pay bar sits above it.
    await tabs.getByRole('link', { name: 'Продажа' }).click();
    await page.getByRole('region', { name: 'Каталог' }).waitFor();
    const bar = await tabs.boundingBox();
    assert.ok(Math.abs(bar.y + bar.height - PHONE.height) <= 1, 'the tab bar ends at the bottom of the screen');
    const pay = await page.getByRole('button', { name: 'К оплате' }).boundingBox();
    assert.ok(pay.y + pay.height <= bar.y, `the pay button (${pay.y}+${pay.height}) is above the tab bar (${bar.y})`);
    await page.setViewportSize(TILL);
  });

  it('threw nothing at the cashier', () => {
    assert.deepEqual(problems, []);
  });
});
