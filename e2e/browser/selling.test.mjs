// Selling in Chromium against the real backend with the demo flower shop: open a shift, ring up
// three lines with a receipt discount, pay part by card and part in cash with change, check what
// the backend holds, park a receipt across a reload, close the shift and read its report.
// Screenshots land in test-results/selling/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { goInside, openShift, openTillAsOwner, pressKeys, sumOf } from '../lib/selling-page.mjs';
import { animationsDone, dismissToasts, toastWith, typePin } from '../lib/sign-in-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'selling');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
const OPENING_CASH = '500000';
const RECEIPT_DISCOUNT = 5_000;

describe('selling at the till', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let owner;
  let page;
  let api;
  let branchId;
  const problems = [];
  const sold = [];
  let expected;

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };
  const atPhoneSize = async (name, prepare) => {
    await page.setViewportSize(PHONE);
    await prepare?.();
    await shot(name);
    await page.setViewportSize(TILL);
  };
  const stockOf = async (ids) => {
    const products = [];
    for (let offset = 0; ; offset += 500) {
      const page = await api(`/products?branchId=${branchId}&limit=500&offset=${offset}`);
      products.push(...page.products);
      if (page.products.length === 0 || products.length >= page.total) break;
    }
    return Object.fromEntries(ids.map((id) => [id, products.find((product) => String(product.id) === id)?.stock]));
  };
  const signIn = async () => {
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    await typePin(page, owner.pin);
    await page.getByTestId('shell-place').waitFor();
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    ({ owner, page, api, branchId } = await openTillAsOwner(env, TILL, problems));
  });

  it('opens a shift with the counted cash and goes to selling', async () => {
    await openShift(page, OPENING_CASH);
  });

  it('rings up three lines with a receipt discount', async () => {
    const tiles = page.locator('button.product-tile:not([disabled])');
    await tiles.first().waitFor();
    for (let index = 0; index < 3; index += 1) {
      const tile = tiles.nth(index);
      const id = await tile.getAttribute('data-product-id');
      const price = sumOf(await tile.locator('.product-tile__price').innerText());
      // The first line gets two pieces.
      const qty = index === 0 ? 2 : 1;
      for (let tap = 0; tap < qty; tap += 1) await tile.click();
      sold.push({ id, price, qty });
    }
    assert.equal(await page.locator('.receipt-line').count(), 3);

    await page.getByRole('button', { name: 'Скидка на чек' }).click();
    const dialog = page.getByRole('dialog', { name: 'Скидка на чек' });
    await pressKeys(page, 'Скидка', String(RECEIPT_DISCOUNT));
    await dialog.getByRole('button', { name: 'Применить' }).click();

    const goods = sold.reduce((sum, line) => sum + line.price * line.qty, 0);
    expected = { goods, total: goods - RECEIPT_DISCOUNT };
    assert.equal(sumOf(await page.getByTestId('receipt-total').innerText()), expected.total);
    await shot('sales-till');
    await atPhoneSize('sales-phone', async () => {
      await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    });
  });

  it('takes part by card and the rest in cash with change; the backend holds one sale and less stock', async () => {
    const before = await stockOf(sold.map((line) => line.id));
    await page.getByRole('button', { name: /^К оплате/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Оплата' });
    await dialog.getByRole('button', { name: 'Uzcard' }).click();
    const card = Math.floor(expected.total / 2 / 1000) * 1000;
    await pressKeys(page, 'Сумма оплаты', String(card));
    await dialog.getByRole('button', { name: 'Наличные' }).click();
    const cashDue = expected.total - card;
    const tendered = Math.ceil((cashDue + 1) / 10_000) * 10_000;
    await pressKeys(page, 'Сумма оплаты', String(tendered));
    assert.equal(sumOf(await dialog.getByTestId('payment-change').innerText()), tendered - cashDue);
    await shot('payment-till');
    await atPhoneSize('payment-phone');

    await dialog.getByRole('button', { name: 'Провести' }).click();
    await toastWith(page, 'Продажа проведена');
    await page.getByRole('region', { name: 'Открытый чек' }).getByText('Чек пуст').waitFor();

    const { sales } = await api(`/sales?branchId=${branchId}`);
    assert.equal(sales.length, 1);
    const [sale] = sales;
    assert.equal(sale.total, expected.total);
    assert.equal(sale.discount, RECEIPT_DISCOUNT);
    assert.equal(sale.paymentMethod, 'mixed');
    assert.deepEqual(
      sale.payments.map((payment) => [payment.method, payment.amount, payment.amountBase]),
      [
        ['card', card, card],
        ['cash', tendered, cashDue],
      ],
    );
    assert.deepEqual(
      sale.items.map((item) => [String(item.productId), item.qty]).sort(),
      sold.map((line) => [line.id, line.qty]).sort(),
    );
    const afterSale = await stockOf(sold.map((line) => line.id));
    for (const line of sold) {
      assert.equal(afterSale[line.id], before[line.id] - line.qty, `stock of product ${line.id}`);
    }
  });

  it('a parked receipt survives a reload and opens again', async () => {
    const tile = page.locator('button.product-tile:not([disabled])').nth(4);
    const name = (await tile.locator('.product-tile__name').innerText()).trim();
    await tile.click();
    await page.getByRole('button', { name: 'Отложить' }).click();
    await toastWith(page, 'Чек отложен');
    await dismissToasts(page);

    await page.reload({ waitUntil: 'load' });
    await signIn();
    await goInside(page, '/sales');
    await page.getByRole('button', { name: 'Отложенные чеки: 1' }).click();
    const dialog = page.getByRole('dialog', { name: 'Отложенные чеки' });
    await dialog.getByText(name).waitFor();
    await dialog.getByRole('button', { name: /^Открыть/ }).click();
    await toastWith(page, 'Чек открыт');
    assert.deepEqual(await page.locator('.receipt-line__name').allInnerTexts(), [name]);
  });

  it('closes the shift with counted cash; its report shows the sale', async () => {
    await goInside(page, '/shift');
    await page.getByRole('button', { name: 'Закрыть смену' }).click();
    const dialog = page.getByRole('dialog', { name: 'Закрыть смену' });
    // With several currencies the figure reads "500 000 сум · $0 · 0 ₽"; the sum comes first.
    const expectedCash = sumOf((await page.getByTestId('shift-expected').innerText()).split(' · ')[0]);
    assert.equal(expectedCash, Number(OPENING_CASH) + (expected.total - Math.floor(expected.total / 2 / 1000) * 1000));
    await dialog.getByLabel('Наличные на конец смены').first().fill(String(expectedCash));
    await dialog.getByRole('button', { name: 'Закрыть смену' }).click();
    await toastWith(page, 'Смена закрыта');
    // Closed: the actions card offers opening again, and the report covers the closed shift.
    await page.getByRole('button', { name: 'Открыть смену' }).waitFor();

    await page.getByRole('button', { name: 'Создать отчет' }).click();
    const report = page.getByTestId('shift-report');
    await report.waitFor();
    const checks = report.locator('.shift-metric', { hasText: 'Чеков' }).locator('dd').first();
    assert.equal(await checks.innerText(), '1');
    const net = report.locator('.shift-metric', { hasText: 'Чистая выручка' }).locator('dd').first();
    assert.equal(sumOf(await net.innerText()), expected.total);
    await dismissToasts(page);
    await report.scrollIntoViewIfNeeded();
    await shot('shift-report-till');
    await atPhoneSize('shift-report-phone', () => report.scrollIntoViewIfNeeded());

    const { shift } = await api(`/shifts/current?storeId=${branchId}&registerId=${await page.evaluate(() => JSON.parse(localStorage.getItem('gardenbook-auth')).state.lastRegisterId)}`);
    assert.equal(shift.status, 'closed');
    assert.equal(shift.closingCash, expectedCash);
  });

  after(() => {
    assert.deepEqual(problems, []);
  });
});

// A price list chosen on the receipt reprices its lines, and the sale the backend keeps carries
// those prices. A backend of its own, so the first flow's shift report stays as it is.
describe('a price list on the receipt', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  const problems = [];
  let till;

  const shot = async (name, prepare) => {
    for (const [size, viewport] of [['till', TILL], ['phone', PHONE]]) {
      await till.page.setViewportSize(viewport);
      await prepare?.(size);
      await animationsDone(till.page);
      await till.page.screenshot({ path: path.join(SHOTS, `${name}-${size}.png`) });
    }
    await till.page.setViewportSize(TILL);
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    till = await openTillAsOwner(env, TILL, problems);
    await openShift(till.page, OPENING_CASH);
  });

  it('reprices the lines with the corporate list and sells at those prices', async () => {
    const { page, api, branchId } = till;
    const tiles = page.locator('button.product-tile:not([disabled])');
    await tiles.first().waitFor();
    const lines = [];
    for (let index = 0; index < 2; index += 1) {
      const tile = tiles.nth(index);
      lines.push({ id: await tile.getAttribute('data-product-id'), retail: sumOf(await tile.locator('.product-tile__price').innerText()) });
      await tile.click();
    }
    // Ten per cent off retail; none of these has a price of its own in the list.
    const listPrice = (retail) => Math.round(retail * 0.9);
    const expectedTotal = lines.reduce((sum, line) => sum + listPrice(line.retail), 0);

    const picker = page.getByRole('combobox', { name: 'Прайс-лист чека' });
    await picker.selectOption({ label: 'Корпоративный' });
    await page.waitForFunction(
      (total) => Number(document.querySelector('[data-testid="receipt-total"]')?.textContent.replace(/[^\d]/g, '')) === total,
      expectedTotal,
    );
    // The cards show the list's price, with retail struck through beside it.
    const firstTile = page.locator(`button.product-tile[data-product-id="${lines[0].id}"]`);
    assert.equal(sumOf((await firstTile.getAttribute('aria-label')).split(', ').pop()), listPrice(lines[0].retail));
    assert.equal(sumOf(await firstTile.locator('.product-tile__retail').innerText()), lines[0].retail);
    await dismissToasts(page);
    const header = page.locator('.receipt__header');
    const box = await header.boundingBox();
    assert.ok(box && box.height < 90, `the header is one row at 1280 px (height ${box?.height})`);
    const sheet = page.getByRole('button', { name: /^Чек · \d+ поз\./ });
    await shot('receipt-header', async (size) => {
      if (size === 'phone') await sheet.click();
    });
    await page.setViewportSize(PHONE);
    await sheet.click();
    await page.setViewportSize(TILL);

    await page.getByRole('button', { name: 'Ещё', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Цена продажи' }).click();
    const dialog = page.getByRole('dialog', { name: 'Цена продажи' });
    assert.equal(sumOf(await dialog.getByTestId('sale-price-before').innerText()), expectedTotal);
    // A rounder figure: shown as a receipt discount, not applied here.
    const rounded = Math.floor(expectedTotal / 1000) * 1000;
    await dialog.getByRole('group', { name: 'Цена продажи' }).getByRole('button', { name: 'Очистить' }).click();
    await pressKeys(page, 'Цена продажи', String(rounded));
    const difference = await dialog.getByTestId('sale-price-difference').innerText();
    assert.ok(difference.startsWith('−'), difference);
    assert.equal(sumOf(difference), expectedTotal - rounded);
    await shot('sale-price');
    await dialog.getByRole('button', { name: 'Отмена' }).click();

    await page.getByRole('button', { name: /^К оплате/ }).click();
    const payment = page.getByRole('dialog', { name: 'Оплата' });
    assert.equal(sumOf(await payment.getByTestId('payment-total').innerText()), expectedTotal);
    await payment.getByRole('button', { name: 'Провести' }).click();
    await toastWith(page, 'Продажа проведена');

    const { sales } = await api(`/sales?branchId=${branchId}`);
    assert.equal(sales.length, 1);
    assert.equal(sales[0].total, expectedTotal);
    assert.deepEqual(
      sales[0].items.map((item) => [String(item.productId), item.price]).sort(),
      lines.map((line) => [line.id, listPrice(line.retail)]).sort(),
    );
  });

  after(() => {
    assert.deepEqual(problems, []);
  });
});
