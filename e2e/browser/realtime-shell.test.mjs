// Two browser tills against the real backend: a change made by one reaches the other through the
// realtime channel without a reload, a stopped backend shows as offline and the till comes back
// by itself, and a remote "logout" from the back office returns the till to sign-in. Screenshots
// of the shell land in test-results/shell/.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, startBackend } from '../lib/browser.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { animationsDone, dismissToasts, toastWith } from '../lib/sign-in-page.mjs';
import { api, readDatabase, signInByApi, signInTill, tillPlace, waitForConnection } from '../lib/till-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'shell');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };

describe('the shell with realtime', { timeout: 300_000 }, () => {
  let dataDir;
  let backend;
  let shop;
  const browsers = [];
  let tillA;
  let tillB;
  const problems = [];

  const shot = async (page, name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    dataDir = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-shell-'));
    backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir });
    shop = parseDemoShop(backend.lines());
    // Two installations: each browser has its own profile, so its own device.
    for (let index = 0; index < 2; index += 1) browsers.push(await launchBrowser());
    tillA = await browsers[0].context.newPage();
    tillB = await browsers[1].context.newPage();
    for (const page of [tillA, tillB]) {
      page.on('pageerror', (error) => problems.push(error.message));
      await page.setViewportSize(TILL);
    }
  });

  after(async () => {
    for (const browser of browsers) await browser.close();
    await backend?.stop();
    await rm(dataDir, { recursive: true, force: true });
  });

  let backOffice;

  it('signs two tills of one branch in; both show online', async () => {
    const cashier = shop.byRole('cashier');
    await signInTill(tillA, backend.url, cashier, shop, 0);
    await signInTill(tillB, backend.url, cashier, shop, 0);
    const [a, b] = [await tillPlace(tillA), await tillPlace(tillB)];
    assert.equal(a.branchId, b.branchId);
    assert.notEqual(a.registerId, b.registerId);
    await waitForConnection(tillA, true);
    await waitForConnection(tillB, true);
    await shot(tillB, 'till-online');
  });

  it('a change made through the backend by one till reaches the other without a reload', async () => {
    await tillB.evaluate(() => {
      window.__sameDocument = true;
    });
    const { branchId } = await tillPlace(tillA);
    const text = 'Спасибо за покупку! ' + Date.now();
    // Receipt settings need the printer right, which the cashier at till A lacks: the owner makes the change.
    backOffice = await signInByApi(backend.url, { organisation: shop.organisation, ...shop.byRole('owner') }, 'e2e-back-office');
    await api(backend.url, 'PUT', '/api/receipt-settings', backOffice, { branchId, bottomText: text });
    // Till A's full sync announces the change to the branch; till B reloads its offline copy.
    await tillA.getByTestId('connection-status').click();
    await toastWith(tillA, 'Полная синхронизация завершена');
    await tillB.waitForFunction(
      async ([wanted, branch]) => {
        const record = await new Promise((resolve) => {
          const open = indexedDB.open('gardenbook-pos');
          open.onsuccess = () => {
            const read = open.result.transaction('state', 'readonly').objectStore('state').get('offline-data');
            read.onsuccess = () => resolve(read.result);
          };
        });
        return record?.cache?.receiptSettingsByBranch?.[branch]?.bottomText === wanted;
      },
      [text, branchId],
      { timeout: 20_000, polling: 250 },
    );
    assert.equal(await tillB.evaluate(() => window.__sameDocument), true);
    const state = await tillB.evaluate(() => JSON.parse(localStorage.getItem('gardenbook-sync-state')).state);
    assert.ok(Object.values(state.cursorSeqByScope).some((seq) => seq > 0), 'till B advanced its cursor');
  });

  it('shows offline while the backend is stopped and comes back online by itself', async () => {
    await tillB.evaluate(() => {
      window.__sameDocument = true;
    });
    const port = new URL(backend.url).port;
    await backend.stop();
    try {
      // The status waits out a few failed checks before it calls the backend gone.
      await waitForConnection(tillB, false, 60_000);
      const label = await tillB.getByTestId('connection-status').innerText();
      assert.match(label, /Оффлайн/);
      await dismissToasts(tillB);
      await shot(tillB, 'till-offline');
    } finally {
      // The tests after this one need the backend back, whatever happened here.
      backend = await startBackend({ extraArgs: ['--seed', 'demo'], dataDir, listen: `127.0.0.1:${port}` });
    }
    await waitForConnection(tillB, true, 60_000);
    assert.match(await tillB.getByTestId('connection-status').innerText(), /Онлайн/);
    assert.equal(await tillB.evaluate(() => window.__sameDocument), true, 'no reload');
  });

  it('shows the navigation, at till and phone sizes', async () => {
    await dismissToasts(tillB);
    await tillB.getByRole('button', { name: 'Открыть меню' }).click();
    await tillB.getByTestId('sidebar').waitFor();
    await shot(tillB, 'till-navigation');
    await tillB.getByRole('button', { name: 'Свернуть меню' }).click();

    await tillB.setViewportSize(PHONE);
    await tillB.getByTestId('phone-header').waitFor();
    await shot(tillB, 'phone-header');
    await tillB.getByRole('button', { name: 'Открыть меню' }).click();
    await tillB.getByTestId('sidebar').waitFor();
    await shot(tillB, 'phone-navigation');
    await tillB.setViewportSize(TILL);
  });

  it('a remote "logout" from the back office returns the till to sign-in', async () => {
    // The owner's back-office session from the receipt settings change, kept across the restart.
    const admin = { token: backOffice };
    // Till A went through the backend's restart too; it hears the command once it is back.
    await waitForConnection(tillA, true, 60_000);
    const { registerId } = await tillPlace(tillA);
    await api(backend.url, 'POST', `/api/admin/registers/${registerId}/commands`, admin.token, { command: 'logout' });
    await tillA.locator('.toast', { hasText: 'Касса освобождена из веб-панели.' }).first().waitFor({ timeout: 30_000 });
    await tillA.waitForURL((url) => url.pathname === '/login', { timeout: 30_000 });
    await tillA.getByRole('heading', { name: 'Вход в систему' }).waitFor({ timeout: 20_000 });
    const offline = await readDatabase(tillA, 'pos-session');
    assert.equal(offline, null, 'the released till keeps no session');
  });

  it('threw nothing at the cashier', () => {
    assert.deepEqual(problems, []);
  });
});
