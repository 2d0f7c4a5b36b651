// A customer on the receipt in Chromium against the real backend with the demo flower shop: attach
// the card customer with bonuses, see their discount and the bonuses the sale will accrue, pay part
// by bonus and the rest in cash, and check the sale and the customer's balances on the backend.
// Then sell on credit from the payment window, which asks for the customer itself.
// Screenshots land in test-results/customer-sale/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { goInside, openTillAsOwner, sumOf } from '../lib/selling-page.mjs';
import { animationsDone, dismissToasts, toastWith } from '../lib/sign-in-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'customer-sale');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
const CARDED = 'Дилноза Каримова';
const PLAIN = 'Ирина Ким';

describe('a customer on the receipt', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let shop;
  let owner;
  let page;
  let api;
  let branchId;
  const problems = [];

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };
  const receipt = () => page.getByRole('region', { name: 'Открытый чек' });
  const customerNamed = async (name) => (await api('/clients')).clients.find((client) => client.name === name);
  // Taps products until the goods pass `atLeast`; returns the goods total.
  const ringUp = async (atLeast) => {
    const tiles = page.locator('button.product-tile:not([disabled])');
    await tiles.first().waitFor();
    let goods = 0;
    for (let index = 0; goods < atLeast; index += 1) {
      const tile = tiles.nth(index % 3);
      goods += sumOf(await tile.locator('.product-tile__price').innerText());
      await tile.click();
    }
    return goods;
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    ({ shop, owner, page, api, branchId } = await openTillAsOwner(env, TILL, problems));

    await goInside(page, '/shift');
    await page.getByRole('button', { name: 'Открыть смену' }).click();
    const dialog = page.getByRole('dialog', { name: 'Открыть смену' });
    await dialog.getByLabel('Наличные на начало смены').first().fill('100000');
    await dialog.getByRole('button', { name: 'Открыть смену' }).click();
    await toastWith(page, 'Смена открыта');
    await page.waitForURL(/\/sales$/);
    await dismissToasts(page);
  });

  it('attaches the card customer: their discount and the accrual show on the receipt', async () => {
    const goods = await ringUp(40_000);
    await receipt().getByRole('button', { name: 'Клиент', exact: true }).click();
    const picker = page.getByRole('dialog', { name: 'Клиенты' });
    await picker.getByRole('button', { name: new RegExp(CARDED) }).waitFor();
    await shot('picker-till');
    await page.setViewportSize(PHONE);
    await shot('picker-phone');
    await page.setViewportSize(TILL);

    await picker.getByRole('searchbox', { name: 'Поиск клиента' }).fill('2000001');
    assert.equal(await picker.locator('.customer-choice').count(), 1);
    await picker.getByRole('button', { name: new RegExp(CARDED) }).click();
    await toastWith(page, 'Клиент выбран');

    const row = receipt().getByRole('button', { name: `Клиент ${CARDED}` });
    assert.match(await row.innerText(), /\+998 90 123-45-67/);
    // 5 000 own bonuses and 15 000 on the card.
    assert.equal(sumOf(await row.getByTestId('customer-bonus').innerText()), 20_000);
    // The card's 5 % is better than any rule in force today; the campaign gives 3 % back.
    assert.equal(sumOf(await page.getByTestId('receipt-discount').innerText()), Math.round(goods * 0.05));
    assert.equal(sumOf(await page.getByTestId('receipt-bonus-accrual').innerText()), Math.round(goods * 0.03));
    assert.equal(sumOf(await page.getByTestId('receipt-total').innerText()), goods - Math.round(goods * 0.05));
    await dismissToasts(page);
    await shot('receipt-till');
    await page.setViewportSize(PHONE);
    await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    await shot('receipt-phone');
    await page.getByRole('button', { name: /^Чек · \d+ поз\./ }).click();
    await page.setViewportSize(TILL);
  });

  it('pays part by bonus and the rest in cash; the backend holds the customer, the bonus and the accrual', async () => {
    const total = sumOf(await page.getByTestId('receipt-total').innerText());
    const accrual = sumOf(await page.getByTestId('receipt-bonus-accrual').innerText());
    const before = await customerNamed(CARDED);
    await receipt().getByRole('button', { name: /^К оплате/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Оплата' });
    await dialog.getByRole('button', { name: 'Бонус' }).click();
    assert.equal(sumOf(await dialog.getByRole('button', { name: 'Изменить оплату Бонус' }).innerText()), 20_000);
    assert.equal(sumOf(await dialog.getByRole('button', { name: 'Изменить оплату Наличные' }).innerText()), total - 20_000);
    await dialog.getByRole('button', { name: 'Провести' }).click();
    await toastWith(page, 'Продажа проведена');
    await receipt().getByText('Чек пуст').waitFor();

    const { sales } = await api(`/sales?branchId=${branchId}`);
    assert.equal(sales.length, 1);
    const [sale] = sales;
    assert.equal(String(sale.customerId), String(before.id));
    assert.equal(sale.total, total);
    assert.equal(sale.bonusAccrued, accrual);
    assert.deepEqual(
      sale.payments.map((payment) => [payment.methodCode, payment.amountBase]),
      [
        ['cash', total - 20_000],
        ['bonus', 20_000],
      ],
    );
    const after = await customerNamed(CARDED);
    assert.equal(after.bonuses + after.loyaltyBonusBalance, before.bonuses + before.loyaltyBonusBalance - 20_000 + accrual);
    assert.equal(after.purchasesCount, before.purchasesCount + 1);
  });

  it('sells on credit: the payment window asks for the customer and goes on with them', async () => {
    await dismissToasts(page);
    await ringUp(10_000);
    await receipt().getByRole('button', { name: /^К оплате/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Оплата' });
    await dialog.getByRole('button', { name: 'В долг' }).click();
    const picker = page.getByRole('dialog', { name: 'Клиенты' });
    await picker.getByText('Для продажи в долг').waitFor();
    // The list shows the balances the bonus sale left, not the ones it read before.
    const carded = await customerNamed(CARDED);
    const row = picker.getByRole('button', { name: new RegExp(CARDED) });
    assert.equal(sumOf(await row.locator('.customer-choice__figures span').first().innerText()), carded.bonuses + carded.loyaltyBonusBalance);
    await picker.getByRole('button', { name: new RegExp(PLAIN) }).click();
    await toastWith(page, 'Продолжите закрытие чека.');

    // No discount of the customer's own: the debt covers the whole receipt.
    const total = sumOf(await dialog.getByTestId('payment-total').innerText());
    assert.equal(sumOf(await dialog.getByRole('button', { name: 'Изменить оплату В долг' }).innerText()), total);
    const before = await customerNamed(PLAIN);
    await dialog.getByRole('button', { name: 'Провести' }).click();
    await toastWith(page, 'Продажа проведена');

    const { sales } = await api(`/sales?branchId=${branchId}`);
    const sale = sales.find((entry) => String(entry.customerId) === String(before.id));
    assert.ok(sale, 'the credit sale names the customer');
    assert.deepEqual(sale.payments.map((payment) => [payment.method, payment.amountBase]), [['debt', total]]);
    assert.equal((await customerNamed(PLAIN)).debtBalance, before.debtBalance + total);
  });

  after(() => {
    assert.deepEqual(problems, []);
  });
});
