// A browser till of a shop with offline mode keeps selling while the backend is away, also after
// a reload with the backend stopped: the catalog and payment methods come from the offline copy,
// the sale is kept on the till as pending and reaches the backend exactly once when it is back,
// also when the first send is cut off by a backend killed after its commit and before its answer.
// The page reaches the backend through a pass-through that can cut that answer. Screenshots land
// in test-results/offline-sale/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, startBackend } from '../lib/browser.mjs';
import { runSql, sqlText } from '../lib/backend-database.mjs';
import { killBackendHard } from '../lib/backend-process.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { startSaleGate } from '../lib/sale-gate.mjs';
import { apiClient, goInside, signInOwner } from '../lib/selling-page.mjs';
import { setSystemBehavior } from '../lib/shop-settings.mjs';
import { animationsDone, dismissToasts, toastWith, typePin } from '../lib/sign-in-page.mjs';
import { readDatabase } from '../lib/till-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'offline-sale');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
// The till sends its queue when its realtime link comes back, at the latest within a minute.
const ARRIVAL_TIMEOUT_MS = 120_000;

describe('selling while the backend is away', { timeout: 600_000 }, () => {
  let dataDir;
  let backend;
  let port;
  let gate;
  let browser;
  let page;
  let shop;
  let owner;
  let api;
  let branchId;
  let registerId;
  const problems = [];

  const restartBackend = async () => {
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir, listen: `127.0.0.1:${port}` });
  };
  const salesWithKey = async (clientSaleId) => {
    const { sales } = await api(`/sales?branchId=${branchId}&limit=500`);
    return sales.filter((sale) => sale.clientSaleId === clientSaleId);
  };
  // The backend holds the sale once, as the till rang it up.
  const assertStoredOnce = async (sale, line) => {
    const stored = await salesWithKey(sale.clientSaleId);
    assert.equal(stored.length, 1, 'one sale under the key');
    assert.equal(stored[0].total, sale.total);
    assert.deepEqual(
      stored[0].items.map((item) => [String(item.productId), item.qty]),
      [[line.id, line.qty]],
    );
  };
  const stockOf = async (id) => {
    for (let offset = 0; ; offset += 500) {
      const answer = await api(`/products?branchId=${branchId}&limit=500&offset=${offset}`);
      const found = answer.products.find((product) => String(product.id) === id);
      if (found) return found.stock;
      if (answer.products.length === 0) throw new Error('no product ' + id);
    }
  };
  const offlineRecord = () => readDatabase(page, 'offline-data');

  // Puts two of the first product on the receipt; returns its id and price.
  const ringUp = async () => {
    const tile = page.locator('button.product-tile:not([disabled])').first();
    await tile.waitFor();
    const id = await tile.getAttribute('data-product-id');
    await tile.click();
    await tile.click();
    return { id, qty: 2 };
  };
  // Pays the whole receipt in cash, as the window opens.
  const payInCash = async () => {
    await page.getByRole('button', { name: /^К оплате/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Оплата' });
    await dialog.getByRole('button', { name: 'Провести' }).click();
  };
  // With the backend stopped, the sale is kept on the till: returns its clientSaleId.
  const sellWhileAway = async () => {
    await payInCash();
    await toastWith(page, 'Чек сохранён офлайн');
    await page.getByRole('region', { name: 'Открытый чек' }).getByText('Чек пуст').waitFor();
    const record = await offlineRecord();
    assert.equal(record.queue.length, 1);
    const [operation] = record.queue;
    assert.equal(operation.action, 'createSale');
    return operation.args[0];
  };
  // The backend's receipts of this till today, the ones the shift screen counts.
  const todaysChecks = async () => {
    const { sales } = await api(`/sales?branchId=${branchId}&limit=500`);
    const today = new Date().toDateString();
    return sales.filter((sale) => String(sale.registerId) === registerId && new Date(sale.createdAt).toDateString() === today).length;
  };
  // Waits for the shift screen to count these receipts, then goes back to selling.
  const shiftShowsChecks = async (count) => {
    await goInside(page, '/shift');
    await page.getByTestId('shift-checks').filter({ hasText: new RegExp(`^${count}$`) }).waitFor({ timeout: 10_000 });
    await goInside(page, '/sales');
    await page.locator('button.product-tile').first().waitFor();
  };
  const queueDrained = async () => {
    const deadline = Date.now() + ARRIVAL_TIMEOUT_MS;
    for (;;) {
      const record = await offlineRecord();
      if (record.queue.length === 0 && record.failedQueue.length === 0) return;
      if (Date.now() > deadline) throw new Error('the queue was not sent: ' + JSON.stringify({ queue: record.queue, failed: record.failedQueue }));
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    dataDir = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-offline-sale-'));
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir });
    port = new URL(backend.url).port;
    shop = parseDemoShop(backend.lines());
    owner = shop.byRole('owner');
    setSystemBehavior(dataDir, shop.organisation, 'pwaOfflineModeEnabled', true);
    gate = await startSaleGate(Number(port));
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize(TILL);
    ({ branchId, registerId } = await signInOwner(page, gate.url, shop, owner));
    api = await apiClient(backend.url, { organisation: shop.organisation, login: owner.login, password: owner.password, pin: owner.pin });
  });

  after(async () => {
    await browser?.close();
    await gate?.close();
    await backend?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it('opens a shift while online', async () => {
    await goInside(page, '/shift');
    await page.getByText('Смена не открыта').waitFor();
    await page.getByRole('button', { name: 'Открыть смену' }).click();
    const dialog = page.getByRole('dialog', { name: 'Открыть смену' });
    await dialog.getByLabel('Наличные на начало смены').first().fill('300000');
    await dialog.getByRole('button', { name: 'Открыть смену' }).click();
    await toastWith(page, 'Смена открыта');
    await page.waitForURL(/\/sales$/);
    await dismissToasts(page);
  });

  it('keeps a sale made with the backend stopped as pending, and it arrives once after the restart', async () => {
    const line = await ringUp();
    const stockBefore = await stockOf(line.id);
    const tileStock = page.locator(`button.product-tile[data-product-id="${line.id}"] .product-tile__stock`);
    await backend.stop();

    const sale = await sellWhileAway();
    // The cashier sees the queue in the top bar and the goods gone from the shelf.
    await page.getByTestId('connection-status').filter({ hasText: 'очередь 1' }).waitFor({ timeout: 20_000 });
    // The tile follows the offline copy a moment after the queue shows the sale.
    // The figure alone: the tile may show its stock state beside it or hide it.
    const expectedStock = new RegExp(`(?:^|\\D)${stockBefore - line.qty}\\s`);
    await tileStock.filter({ hasText: expectedStock }).waitFor({ timeout: 10_000 }).catch(() => undefined);
    assert.match(await tileStock.innerText(), expectedStock);
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, 'sale-pending.png') });

    await restartBackend();
    await queueDrained();
    await assertStoredOnce(sale, line);
    assert.equal(await stockOf(line.id), stockBefore - line.qty, 'stock down once');
    await page.getByTestId('connection-status').filter({ hasNotText: 'очередь' }).waitFor({ timeout: 20_000 });
  });

  it('keeps selling across a reload with the backend stopped, and the sale arrives once', async () => {
    await dismissToasts(page);
    const tiles = page.locator('button.product-tile');
    await tiles.first().waitFor();
    const shown = await tiles.count();
    const checksBefore = await todaysChecks();
    await shiftShowsChecks(checksBefore);
    await backend.stop();

    await page.reload({ waitUntil: 'load' });
    // A reload locks the till; its PIN opens it from the offline proof. Then the sales screen
    // comes from the copy: the same catalog, and the payment window has its methods.
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor({ timeout: 30_000 });
    await typePin(page, owner.pin);
    await page.getByTestId('shell-place').waitFor({ timeout: 30_000 });
    await goInside(page, '/sales');
    await tiles.first().waitFor({ timeout: 30_000 });
    assert.equal(await tiles.count(), shown, 'the whole catalog from the offline copy');
    assert.equal(await page.getByText('Каталог не загрузился').count(), 0);
    await page.getByTestId('connection-status').filter({ hasText: 'Оффлайн' }).waitFor({ timeout: 20_000 });
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, 'offline-reload-till.png') });
    await page.setViewportSize(PHONE);
    await tiles.first().waitFor();
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, 'offline-reload-phone.png') });
    await page.setViewportSize(TILL);

    const line = await ringUp();
    const sale = await sellWhileAway();
    // The shift counts the sale that waits in the queue.
    await shiftShowsChecks(checksBefore + 1);

    await restartBackend();
    await queueDrained();
    await assertStoredOnce(sale, line);
    assert.equal(await todaysChecks(), checksBefore + 1);
    await shiftShowsChecks(checksBefore + 1);
  });

  it('does not duplicate a sale whose first send was cut off by a backend killed after its commit', async () => {
    await dismissToasts(page);
    const line = await ringUp();
    const stockBefore = await stockOf(line.id);
    await backend.stop();
    const sale = await sellWhileAway();
    const postsBefore = gate.salePosts();

    const cut = gate.cutNextSaleAnswer(() => killBackendHard(backend));
    await restartBackend();
    await cut;
    await backend.stop();
    // The killed backend had stored the sale; the till did not hear it and keeps it queued.
    assert.equal(runSql(dataDir, `SELECT count(*) FROM sales WHERE client_sale_id = ${sqlText(sale.clientSaleId)};`), '1');
    assert.equal((await offlineRecord()).queue.length, 1);
    await restartBackend();

    await queueDrained();
    assert.ok(gate.salePosts() - postsBefore >= 2, 'the till sent the sale again');
    const stored = await salesWithKey(sale.clientSaleId);
    assert.equal(stored.length, 1, 'one sale under the key');
    assert.equal(stored[0].total, sale.total);
    assert.equal(await stockOf(line.id), stockBefore - line.qty, 'stock down once');
  });

  it('threw nothing at the cashier', () => {
    assert.deepEqual(problems, []);
  });
});
