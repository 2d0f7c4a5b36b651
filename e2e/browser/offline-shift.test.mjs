// A browser till of a shop with offline mode runs a whole shift while the backend is away: it
// opens the shift with a drawer count, sells, records a cash-in and closes with the counted cash.
// When the backend is back, the queue brings it exactly one shift, closed with that count, one sale
// bound to it and one cash operation. Screenshots land in test-results/offline-shift/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, startBackend } from '../lib/browser.mjs';
import { runSql } from '../lib/backend-database.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { apiClient, goInside, signInOwner } from '../lib/selling-page.mjs';
import { setSystemBehavior } from '../lib/shop-settings.mjs';
import { animationsDone, dismissToasts, toastWith } from '../lib/sign-in-page.mjs';
import { readDatabase } from '../lib/till-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'offline-shift');
const TILL = { width: 1280, height: 800 };
// The till sends its queue when its realtime link comes back, at the latest within a minute.
const ARRIVAL_TIMEOUT_MS = 120_000;
const OPENING_CASH = 300000;
const CASH_IN = 50000;
const COUNTED_CASH = 412345;

describe('a shift run while the backend is away', { timeout: 600_000 }, () => {
  let dataDir;
  let backend;
  let port;
  let browser;
  let page;
  let api;
  let branchId;
  let registerId;
  const problems = [];

  const offlineRecord = () => readDatabase(page, 'offline-data');
  const sql = (statement) => runSql(dataDir, statement);
  const waitForRecord = async (test, what) => {
    const deadline = Date.now() + ARRIVAL_TIMEOUT_MS;
    for (;;) {
      const record = await offlineRecord();
      if (record && test(record)) return record;
      if (Date.now() > deadline) throw new Error(what + ': ' + JSON.stringify({ queue: record?.queue, failed: record?.failedQueue }));
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    dataDir = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-offline-shift-'));
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir });
    port = new URL(backend.url).port;
    const shop = parseDemoShop(backend.lines());
    const owner = shop.byRole('owner');
    setSystemBehavior(dataDir, shop.organisation, 'pwaOfflineModeEnabled', true);
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize(TILL);
    ({ branchId, registerId } = await signInOwner(page, backend.url, shop, owner));
    api = await apiClient(backend.url, { organisation: shop.organisation, login: owner.login, password: owner.password, pin: owner.pin });
  });

  after(async () => {
    await browser?.close();
    await backend?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it('opens, sells, takes a cash-in and closes with the backend stopped', async () => {
    // Online first: the screens load, and the copy takes the catalog and the branch's balances.
    await goInside(page, '/sales');
    await page.locator('button.product-tile:not([disabled])').first().waitFor();
    await goInside(page, '/shift');
    await page.getByText('Смена не открыта').waitFor();
    await waitForRecord((record) => (record.cache.financeWorkspace?.balances ?? []).length > 0, 'the copy has no balances');
    assert.equal(sql(`SELECT count(*) FROM cash_shifts WHERE register_id = ${Number(registerId)};`), '0');
    await backend.stop();

    await page.getByRole('button', { name: 'Открыть смену' }).click();
    const opening = page.getByRole('dialog', { name: 'Открыть смену' });
    await opening.getByLabel('Наличные на начало смены').first().fill(String(OPENING_CASH));
    await opening.getByRole('button', { name: 'Открыть смену' }).click();
    await toastWith(page, 'Смена открыта офлайн');
    await page.waitForURL(/\/sales$/);
    await dismissToasts(page);

    // The catalog comes back from the copy after the navigation; the line must be on the receipt.
    const receipt = page.getByRole('region', { name: 'Открытый чек' });
    await receipt.getByText('Чек пуст').waitFor();
    await page.locator('button.product-tile:not([disabled])').first().click();
    await receipt.getByText('Чек пуст').waitFor({ state: 'detached' });
    // The first payment window offline reads its methods from the copy; a refusal shows as a toast,
    // gathered while waiting so that a failure names it.
    const seen = new Set();
    const watch = setInterval(() => {
      page.locator('.toast').allInnerTexts().then((texts) => texts.forEach((text) => seen.add(text)), () => undefined);
    }, 200);
    await page.getByRole('button', { name: /^К оплате/ }).click();
    const pay = page.getByRole('dialog', { name: 'Оплата' }).getByRole('button', { name: 'Провести' });
    try {
      await pay.waitFor({ timeout: 20_000 });
    } catch (error) {
      await page.screenshot({ path: path.join(SHOTS, 'no-payment-window.png') });
      throw new Error(`no payment window at ${page.url()}; toasts: ${JSON.stringify([...seen])}`, { cause: error });
    } finally {
      clearInterval(watch);
    }
    await pay.click();
    await toastWith(page, 'Чек сохранён офлайн');
    await dismissToasts(page);

    await goInside(page, '/shift');
    await page.getByTestId('shift-checks').filter({ hasText: /^1$/ }).waitFor({ timeout: 10_000 });
    await page.getByRole('button', { name: 'Внесение наличных' }).click();
    const cashIn = page.getByRole('dialog', { name: 'Операция смены: Внесение наличных' });
    await cashIn.getByLabel('Сумма', { exact: true }).fill(String(CASH_IN));
    await cashIn.getByRole('button', { name: 'Сохранить операцию' }).click();
    await toastWith(page, 'Внесение наличных сохранено');
    await cashIn.waitFor({ state: 'detached' });

    await dismissToasts(page);
    await page.getByText('Смена открыта', { exact: true }).waitFor();
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, 'shift-offline.png') });

    await page.getByRole('button', { name: 'Закрыть смену' }).click();
    const closing = page.getByRole('dialog', { name: 'Закрыть смену' });
    await closing.getByLabel('Наличные на конец смены').first().fill(String(COUNTED_CASH));
    await closing.getByRole('button', { name: 'Закрыть смену' }).click();
    await toastWith(page, 'Смена закрыта офлайн');
    await page.getByText('Смена закрыта', { exact: true }).first().waitFor();
    await page.getByTestId('shift-expected').filter({ hasText: /412\s?345/ }).waitFor();
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, 'shift-closed-offline.png') });

    const record = await offlineRecord();
    assert.deepEqual(
      record.queue.map((operation) => operation.action),
      ['openShift', 'createSale', 'createFinanceOperation', 'closeShift'],
    );
    const [open, sale] = record.queue;
    assert.equal(sale.args[0].shiftId, open.args[1], 'the sale carries the offline shift id');
    // The queue holds the cash-in; no copy of it is left to block the next one.
    const pendingCopies = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith('verbix:pending-money:')));
    assert.deepEqual(pendingCopies, []);
  });

  it('brings the backend one closed shift with the counted cash, its sale and the cash-in', async () => {
    const { queue } = await offlineRecord();
    const clientSaleId = queue[1].args[0].clientSaleId;
    const cashInBalance = queue[2].args[0].toBalanceId;
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir, listen: `127.0.0.1:${port}` });
    await waitForRecord((record) => record.queue.length === 0 && record.failedQueue.length === 0, 'the queue was not sent');

    const shifts = sql(`SELECT id || '|' || status FROM cash_shifts WHERE register_id = ${Number(registerId)};`).split('\n');
    assert.equal(shifts.length, 1, 'one shift on the register');
    const [shiftId, status] = shifts[0].split('|');
    assert.equal(status, 'closed');
    const { shift } = await api(`/shifts/current?storeId=${branchId}&registerId=${registerId}`);
    assert.equal(String(shift.id), shiftId);
    assert.equal(shift.openingCash, OPENING_CASH);
    assert.equal(shift.closingCash, COUNTED_CASH);

    assert.equal(sql(`SELECT shift_id FROM sales WHERE register_id = ${Number(registerId)};`), shiftId, 'one sale, bound to the shift');
    assert.equal(sql(`SELECT count(*) FROM sales WHERE client_sale_id = '${clientSaleId}';`), '1');
    assert.equal(sql(`SELECT type || '|' || amount || '|' || to_balance_id FROM finance_operations;`), `income|${CASH_IN}|${cashInBalance}`, 'one cash operation');

    // The till shows the backend's shift once it is back.
    await page.getByTestId('connection-status').filter({ hasNotText: 'очередь' }).waitFor({ timeout: 20_000 });
  });

  it('threw nothing at the cashier', () => {
    assert.deepEqual(problems, []);
  });
});
