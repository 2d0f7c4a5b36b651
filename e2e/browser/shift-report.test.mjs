// The shift screen of a multi-currency shop (the demo flower shop takes sum, dollars and roubles)
// in Chromium against the real backend: a sale paid in dollars shows on the shift in dollars,
// with no rows of currencies nobody paid in, and the finance report adds the per-currency report
// the backend books. Screenshots land in test-results/shift-report/ (or SHOTS_DIR).
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { goInside, openShift, openTillAsOwner } from '../lib/selling-page.mjs';
import { animationsDone, dismissToasts, toastWith } from '../lib/sign-in-page.mjs';

const SHOTS = process.env.SHOTS_DIR ?? path.join(repoRoot, 'e2e', 'test-results', 'shift-report');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };

describe('the shift report of a multi-currency shop', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let page;
  const problems = [];

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    ({ page } = await openTillAsOwner(env, TILL, problems));
    await openShift(page, '300000');
  });

  it('shows a dollar sale in dollars on the shift and in the finance report’s currency section', async () => {
    await page.locator('button.product-tile:not([disabled])').first().click();
    await page.getByRole('button', { name: /^К оплате/ }).click();
    const payment = page.getByRole('dialog', { name: 'Оплата' });
    await payment.getByRole('radiogroup', { name: 'Валюта оплаты' }).getByRole('radio', { name: 'USD' }).click();
    await payment.getByRole('button', { name: 'Провести' }).click();
    await toastWith(page, 'Продажа проведена');
    await dismissToasts(page);

    await goInside(page, '/shift');
    const cash = page.getByTestId('shift-bucket-cash');
    await cash.filter({ hasText: '$' }).waitFor();
    // Only dollars came in: no sum or rouble part beside them, and the card row is plain nothing.
    assert.match(await cash.innerText(), /^\$[\d\s,]+$/);
    assert.equal(await page.getByTestId('shift-bucket-card').innerText(), '0 сум');
    assert.match(await page.getByTestId('shift-expected').innerText(), /^300\s000 сум · \$[\d\s,]+$/);

    const panel = page.getByRole('region', { name: 'Создание отчета' });
    await panel.getByRole('combobox', { name: 'Тип отчета' }).selectOption('finance');
    await panel.getByRole('button', { name: 'Создать отчет' }).click();
    const section = panel.getByRole('region', { name: 'Мультивалютный отчет' });
    const dollars = section.getByRole('listitem').filter({ hasText: 'Доллар (USD)' });
    await dollars.waitFor();
    assert.match(await dollars.innerText(), /Доход \$[\d\s,]+/);
    await section.getByRole('listitem').filter({ hasText: 'Сводный итог' }).waitFor();
    // Roubles were taken by nobody in this shop's history.
    assert.equal(await section.getByText('Рубль (RUB)').count(), 0);

    await dismissToasts(page);
    for (const [size, viewport] of [['till', TILL], ['phone', PHONE]]) {
      await page.setViewportSize(viewport);
      await page.getByRole('heading', { name: 'Кассовая смена' }).scrollIntoViewIfNeeded();
      await shot(`shift-overview-${size}`);
      await section.scrollIntoViewIfNeeded();
      await shot(`shift-finance-report-${size}`);
    }
    await page.setViewportSize(TILL);
  });

  it('threw nothing at the cashier', () => {
    assert.deepEqual(problems, []);
  });
});
