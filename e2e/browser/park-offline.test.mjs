// A browser till parks a receipt and opens it again while the backend is away; when the backend
// is back, the queue brings it that parked receipt exactly once, already restored.
// Screenshots land in test-results/park-offline/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, startBackend } from '../lib/browser.mjs';
import { runSql } from '../lib/backend-database.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { goInside, signInOwner } from '../lib/selling-page.mjs';
import { dismissToasts, toastWith } from '../lib/sign-in-page.mjs';
import { readDatabase } from '../lib/till-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'park-offline');
const ARRIVAL_TIMEOUT_MS = 120_000;

describe('a receipt parked while the backend is away', { timeout: 600_000 }, () => {
  let dataDir;
  let backend;
  let port;
  let browser;
  let page;
  let parkedId;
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
    dataDir = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-park-offline-'));
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir });
    port = new URL(backend.url).port;
    const shop = parseDemoShop(backend.lines());
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize({ width: 1280, height: 800 });
    await signInOwner(page, backend.url, shop, shop.byRole('owner'));
  });

  after(async () => {
    await browser?.close();
    await backend?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it('parks the receipt and opens it again with the backend stopped', async () => {
    await goInside(page, '/sales');
    const tile = page.locator('button.product-tile:not([disabled])').first();
    await tile.waitFor();
    assert.equal(sql('SELECT count(*) FROM held_receipts;'), '0');
    await backend.stop();

    const receipt = page.getByRole('region', { name: 'Открытый чек' });
    await tile.click();
    await receipt.getByText('Чек пуст').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Отложить' }).click();
    await toastWith(page, 'Чек отложен');
    await receipt.getByText('Чек пуст').waitFor();
    await dismissToasts(page);

    const parked = await waitForRecord((record) => record.queue.some((operation) => operation.action === 'createHeldReceipt'), 'the parking was not queued');
    parkedId = parked.queue.find((operation) => operation.action === 'createHeldReceipt').args[0].clientHeldReceiptId;

    await page.getByRole('button', { name: 'Отложенные чеки: 1' }).click();
    const list = page.getByRole('list', { name: 'Отложенные чеки' });
    await page.screenshot({ path: path.join(SHOTS, 'parked-offline.png') });
    await list.getByRole('button', { name: /^Открыть / }).click();
    await toastWith(page, 'Чек открыт');
    await receipt.getByText('Чек пуст').waitFor({ state: 'detached' });

    const record = await offlineRecord();
    assert.deepEqual(
      record.queue.map((operation) => operation.action),
      ['createHeldReceipt', 'restoreHeldReceipt'],
    );
  });

  it('brings the backend the parked receipt once, restored', async () => {
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir, listen: `127.0.0.1:${port}` });
    await waitForRecord((record) => record.queue.length === 0 && record.failedQueue.length === 0, 'the queue was not sent');
    assert.equal(sql(`SELECT count(*) FROM held_receipts WHERE client_held_receipt_id = '${parkedId}';`), '1');
    assert.equal(sql('SELECT count(*) FROM held_receipts;'), '1');
    assert.equal(sql(`SELECT status FROM held_receipts WHERE client_held_receipt_id = '${parkedId}';`), 'restored', 'the restore reached it too');
  });

  it('threw nothing at the cashier', () => {
    assert.deepEqual(problems, []);
  });
});
