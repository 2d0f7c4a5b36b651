// The open receipt's lines at the counter, in Chromium against the real backend with the demo
// flower shop: a cashier whose line deletion needs an administrator keeps the line until one
// approves and gets it back with "Вернуть"; a receipt with delivery and a courier reaches the
// backend with both. Screenshots land in test-results/receipt-lines/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { runSql, sqlText } from '../lib/backend-database.mjs';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { apiClient, openShift, sumOf } from '../lib/selling-page.mjs';
import { animationsDone, dismissToasts, toastWith } from '../lib/sign-in-page.mjs';
import { signInTill } from '../lib/till-page.mjs';

const SHOTS = process.env.RECEIPT_LINES_SHOTS ?? path.join(repoRoot, 'e2e', 'test-results', 'receipt-lines');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
const DELIVERY = 15_000;

describe('receipt lines at the counter', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let shop;
  let page;
  let api;
  const problems = [];

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };
  const lines = () => page.locator('.receipt-line__name').allInnerTexts();
  const tiles = () => page.locator('button.product-tile:not([disabled])');

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    shop = parseDemoShop(env.backend.lines());
    const cashier = shop.byRole('cashier');
    // The back office marks deleting a line as needing an administrator for this cashier.
    runSql(
      env.backend.dataDir,
      `UPDATE users SET permissions = json_set(permissions, '$."approval.pos.sales.deleteLine"', json('true')) WHERE login = ${sqlText(cashier.login)};`,
    );
    page = await env.browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize(TILL);
    await signInTill(page, env.backend.url, cashier, shop);
    const owner = shop.byRole('owner');
    api = await apiClient(env.backend.url, { organisation: shop.organisation, login: owner.login, password: owner.password, pin: owner.pin });
    await openShift(page, '100000');
    await tiles().first().waitFor();
  });

  after(() => {
    assert.deepEqual(problems, []);
  });

  it('keeps a line until an administrator approves its deletion, then gives it back with "Вернуть"', async () => {
    for (const index of [0, 1]) await tiles().nth(index).click();
    const before = await lines();
    assert.equal(before.length, 2);
    const doomed = before[0];

    await page.getByRole('button', { name: `Удалить ${doomed}`, exact: true }).click();
    const approval = page.getByRole('dialog', { name: 'Подтверждение администратора' });
    await approval.waitFor();
    assert.deepEqual(await lines(), before, 'the line stays while the administrator is asked');
    await approval.getByRole('button', { name: 'Отмена' }).click();
    await toastWith(page, 'Действие отменено');
    assert.deepEqual(await lines(), before, 'a cancelled approval deletes nothing');
    await dismissToasts(page);

    await page.getByRole('button', { name: `Удалить ${doomed}`, exact: true }).click();
    await approval.waitFor();
    await approval.getByLabel('Пароль администратора').fill(shop.byRole('owner').password);
    await approval.getByRole('button', { name: 'Подтвердить' }).click();
    const undo = await toastWith(page, 'Позиция удалена');
    assert.deepEqual(await lines(), before.slice(1));
    await shot('undo-toast-till');
    await page.setViewportSize(PHONE);
    await shot('undo-toast-phone');
    await page.setViewportSize(TILL);

    await undo.getByRole('button', { name: 'Вернуть' }).click();
    assert.deepEqual(await lines(), before);
  });

  it('sends a receipt with delivery 15 000 and a courier; the backend holds both', async () => {
    const goods = sumOf(await page.getByTestId('receipt-total').innerText());
    await page.getByRole('button', { name: /^Стоимость доставки/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Стоимость доставки' });
    for (const digit of String(DELIVERY)) {
      await dialog.getByRole('group', { name: 'Стоимость доставки' }).getByRole('button', { name: digit, exact: true }).click();
    }
    await dialog.getByRole('button', { name: 'Сохранить' }).click();
    const courier = page.getByRole('combobox', { name: 'Курьер' });
    await courier.locator('option:not([value=""])').first().waitFor({ state: 'attached' });
    const [courierId, courierName] = await courier
      .locator('option:not([value=""])')
      .first()
      .evaluate((option) => [option.value, option.textContent]);
    await courier.selectOption(courierId);
    assert.equal(sumOf(await page.getByTestId('receipt-total').innerText()), goods + DELIVERY);
    await shot('delivery-till');
    await page.setViewportSize(PHONE);
    await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    await shot('delivery-phone');
    await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    await page.setViewportSize(TILL);

    await page.getByRole('button', { name: /^К оплате/ }).click();
    const payment = page.getByRole('dialog', { name: 'Оплата' });
    await payment.getByRole('button', { name: 'Провести' }).click();
    await toastWith(page, 'Продажа проведена');

    const branchId = await page.evaluate(() => JSON.parse(localStorage.getItem('gardenbook-auth')).state.lastStoreId);
    const { sales } = await api(`/sales?branchId=${branchId}`);
    assert.equal(sales.length, 1);
    const [sale] = sales;
    assert.equal(sale.deliveryAmount, DELIVERY);
    assert.equal(sale.total, goods + DELIVERY);
    assert.deepEqual(sale.employeeAssignments.courier, [courierId], `courier ${courierName}`);
    assert.deepEqual(
      sale.items.map((item) => String(item.courierId)),
      sale.items.map(() => courierId),
    );
  });
});
