// Two tills and one printer: a browser till (Chromium) asks for a pre-check on the desktop till
// through its own screens; the print agent the desktop shell starts for the signed-in register
// claims it, prints it through the system print queue to a network printer on loopback, and the
// job ends completed. With the printer removed from the system the job fails as
// "PRINTER_NOT_FOUND" and nothing is printed.
// The UI in the host talks to the local backend at 127.0.0.1:5182, so this runs through
// lib/private-network.sh like the other tests that need that port.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {mkdir, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {launchBrowser, startBackend} from '../lib/browser.mjs';
import {parseDemoShop} from '../lib/demo-shop.mjs';
import {desktopSession, freshHome, waitFor} from '../lib/desktop.mjs';
import {saveDeviceSettings, signInDesktopTill} from '../lib/desktop-till.mjs';
import {decodeRaster, loopbackPrinter, printedRows} from '../lib/escpos-printer.mjs';
import {dotsToPng} from '../lib/png.mjs';
import {goInside} from '../lib/selling-page.mjs';
import {dismissToasts, toastWith} from '../lib/sign-in-page.mjs';
import {api, signInTill, tillPlace, tillToken} from '../lib/till-page.mjs';
import {privateCups} from './print/private-cups.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const LOCAL_BACKEND = '127.0.0.1:5182';
const QUEUE = 'Kassa-Loopback';

test('a pre-check asked by a browser till is printed by the desktop till\'s agent', {timeout: 300_000}, async (t) => {
  const backend = await startBackend({listen: LOCAL_BACKEND, extraArgs: ['--seed', 'demo']});
  t.after(() => backend.stop());
  const shop = parseDemoShop(backend.lines());
  const printer = await loopbackPrinter();
  t.after(() => printer.close());
  const cups = await privateCups();
  t.after(() => cups.stop());
  await cups.addRawQueue(QUEUE, printer.port);

  // The desktop till: its receipt printer is the system queue, on 80 mm paper.
  const home = await freshHome();
  home.env.CUPS_SERVER = cups.socket;
  const desk = await desktopSession([], {home});
  t.after(() => desk.dispose());
  const {session} = desk;
  const cashier = shop.byRole('cashier');
  await saveDeviceSettings(session, {receiptPrinterName: QUEUE, receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: true});
  await signInDesktopTill(session, shop, cashier);

  // The browser till: the owner, at another register of the cashier's branch.
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await browser.context.newPage();
  await page.setViewportSize({width: 1280, height: 800});
  await signInTill(page, backend.url, shop.byRole('owner'), shop);
  const token = await tillToken(page);
  const desktopRegister = String(await waitFor(async () => (await api(backend.url, 'GET', '/api/pos/print-targets', token)).targets
      .find((target) => target.online)?.registerId, {timeoutMs: 20000, what: 'the desktop till to announce itself as a print target'}));
  assert.notEqual(desktopRegister, (await tillPlace(page)).registerId);

  await goInside(page, '/sales');
  const receipt = page.getByRole('region', {name: 'Открытый чек'});
  await page.locator('button.product-tile:not([disabled])').first().click();
  await page.locator('button.product-tile:not([disabled])').nth(1).click();
  await receipt.locator('.receipt-line').nth(1).waitFor();

  // The rarer receipt tools wait in the header's "Ещё" menu.
  const receiptTool = async (name) => {
    await receipt.getByRole('button', {name: 'Ещё', exact: true}).click();
    await page.getByRole('menuitem', {name}).click();
  };
  const jobs = async () => (await api(backend.url, 'GET', '/api/pos/print-jobs?limit=30', token)).jobs;
  const askForPrecheck = async () => {
    const before = new Set((await jobs()).map((job) => job.id));
    await dismissToasts(page);
    await receiptTool('Пречек');
    await toastWith(page, 'Пречек отправлен на кассу');
    const job = (await jobs()).find((entry) => !before.has(entry.id));
    assert.ok(job, 'the backend holds a new job');
    assert.equal(job.payload.mode, 'precheck');
    return job.id;
  };
  const jobState = async (id) => (await api(backend.url, 'GET', `/api/pos/print-jobs/${encodeURIComponent(id)}`, token)).job;

  await t.test('without a chosen till the pre-check is refused', async () => {
    await receiptTool('Пречек');
    await toastWith(page, 'Выберите фактическую кассу для печати в настройках принтера.');
  });

  await t.test('the desktop till claims and prints it; the job ends completed', async () => {
    await receiptTool('Касса для печати');
    const dialog = page.getByRole('dialog', {name: 'Касса для печати'});
    await dialog.getByRole('list', {name: 'Кассы с принтером'}).getByRole('button').first().click();
    await dialog.waitFor({state: 'detached'});

    const id = await askForPrecheck();
    const bytes = await printer.nextJob(60000);
    const picture = decodeRaster(bytes);
    assert.equal(picture.width, 576);
    assert.ok(printedRows(picture) > 150, `${printedRows(picture)} printed rows of ${picture.height}`);
    const outDir = path.resolve(here, '..', 'test-results', 'receipts');
    await mkdir(outDir, {recursive: true});
    await writeFile(path.join(outDir, 'agent-precheck-80mm.png'), dotsToPng(picture));
    const done = await waitFor(async () => {
      const state = await jobState(id);
      return state.status === 'COMPLETED' && state;
    }, {timeoutMs: 20000, what: 'the job to complete'});
    assert.equal(done.attemptCount, 1);
    assert.equal(String(done.targetRegisterId), desktopRegister);
  });

  await t.test('with the printer removed from the system the job fails as PRINTER_NOT_FOUND and prints nothing', async () => {
    await cups.removeQueue(QUEUE);
    const id = await askForPrecheck();
    const failed = await waitFor(async () => {
      const state = await jobState(id);
      return state.status === 'FAILED' && state;
    }, {timeoutMs: 60000, what: 'the job to fail'});
    assert.equal(failed.errorCode, 'PRINTER_NOT_FOUND');
    await assert.rejects(printer.nextJob(1500), /no print job arrived/);
  });
});
