// Paying from the receipt in Chromium against the real backend with the demo flower shop: a cash
// sale of one product takes two taps from the catalog (the product, then "Наличные" in the quick
// row), F6 pays in cash, F8 opens the split window, whose methods on a phone ask their amount in a
// dialog of their own. Screenshots land in test-results/quick-payment/ (or SHOTS_DIR).
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { openShift, openTillAsOwner, sumOf } from '../lib/selling-page.mjs';
import { animationsDone, dismissToasts, toastWith } from '../lib/sign-in-page.mjs';

const SHOTS = process.env.SHOTS_DIR ?? path.join(repoRoot, 'e2e', 'test-results', 'quick-payment');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };

describe('paying from the receipt', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let page;
  let api;
  let branchId;
  const problems = [];

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };
  const salesOnBackend = async () => (await api(`/sales?branchId=${branchId}`)).sales;
  const quickRow = () => page.getByRole('group', { name: 'Быстрая оплата' });
  const tile = (index) => page.locator('button.product-tile:not([disabled])').nth(index);
  // The sale is over once the receipt is empty again and the success state shows.
  const paid = async () => {
    await page.getByRole('region', { name: 'Открытый чек' }).getByText('Чек пуст').waitFor();
    await page.getByRole('status', { name: 'Продажа проведена' }).waitFor();
  };
  const dismissDone = async () => {
    await page.getByRole('status', { name: 'Продажа проведена' }).getByRole('button', { name: 'Закрыть' }).click();
    await dismissToasts(page);
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    ({ page, api, branchId } = await openTillAsOwner(env, TILL, problems));
    await openShift(page, '300000');
  });

  it('sells one product in cash with two taps from the catalog; the backend holds one sale', async () => {
    await tile(0).waitFor();
    const price = sumOf(await tile(0).locator('.product-tile__price').innerText());
    const id = await tile(0).getAttribute('data-product-id');

    await tile(0).click();
    await quickRow().getByRole('button', { name: 'Наличные' }).waitFor();
    await shot('sales-quick-row-till');
    await page.setViewportSize(PHONE);
    await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    await shot('sales-quick-row-phone');
    await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    await page.setViewportSize(TILL);

    await quickRow().getByRole('button', { name: 'Наличные' }).click();
    await paid();
    await toastWith(page, 'Продажа проведена');
    await shot('sale-done-till');

    const sales = await salesOnBackend();
    assert.equal(sales.length, 1);
    const [sale] = sales;
    assert.equal(sale.total, price);
    assert.equal(sale.paymentMethod, 'cash');
    assert.deepEqual(
      sale.payments.map((payment) => [payment.method, payment.amount]),
      [['cash', price]],
    );
    assert.deepEqual(
      sale.items.map((item) => [String(item.productId), item.qty]),
      [[id, 1]],
    );
    await dismissDone();
  });

  it('F6 pays the receipt in cash', async () => {
    await tile(1).click();
    await page.keyboard.press('F6');
    await paid();
    await page.setViewportSize(PHONE);
    await shot('sale-done-phone');
    await page.setViewportSize(TILL);
    const sales = await salesOnBackend();
    assert.equal(sales.length, 2);
    assert.ok(sales.every((sale) => sale.paymentMethod === 'cash'));
    await dismissDone();
  });

  it('F8 opens the split window; on a phone each method asks its amount', async () => {
    await tile(2).click();
    await page.keyboard.press('F8');
    const split = page.getByRole('dialog', { name: 'Разделение оплаты' });
    await split.waitFor();
    await shot('split-window-till');
    await split.getByRole('button', { name: 'Uzcard' }).click();
    const amount = page.getByRole('dialog', { name: 'Uzcard' });
    await amount.getByText('Сумма этим способом').first().waitFor();
    await shot('split-amount-till');
    await amount.getByRole('button', { name: 'Отмена' }).click();
    await split.getByRole('button', { name: 'Отмена' }).click();

    // The full window on the till: every method's name reads whole.
    await page.getByRole('button', { name: /^К оплате / }).click();
    const full = page.getByRole('dialog', { name: 'Оплата' });
    await full.getByRole('button', { name: 'Перечисление' }).waitFor();
    await shot('payment-window-till');
    await full.getByRole('button', { name: 'Отмена' }).click();

    await page.setViewportSize(PHONE);
    await page.getByRole('button', { name: 'К оплате', exact: true }).click();
    const window = page.getByRole('dialog', { name: 'Оплата' });
    await window.getByRole('button', { name: 'Uzcard' }).click();
    const phoneAmount = page.getByRole('dialog', { name: 'Uzcard' });
    await phoneAmount.getByRole('button', { name: 'Подставить весь остаток' }).waitFor();
    await shot('split-amount-phone');
    await phoneAmount.getByRole('button', { name: 'Отмена' }).click();
    await window.getByRole('button', { name: 'Отмена' }).click();
    await page.setViewportSize(TILL);
    assert.equal((await salesOnBackend()).length, 2);
  });

  it('the page raised no script errors', () => {
    assert.deepEqual(problems, []);
  });
});
