// A receipt built and drawn in the real host's page, printed over the raster path to a network
// printer on loopback: the ESC/POS picture that arrives has the printer's width, printed rows and,
// when the shop set one, a QR code that an independent reader decodes.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {mkdir, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {createRequire} from 'node:module';
import {startBackend} from '../lib/browser.mjs';
import {parseDemoShop} from '../lib/demo-shop.mjs';
import {desktopSession, freshHome, run} from '../lib/desktop.mjs';
import {openShift, payInFull, ringUp, saveDeviceSettings, signInDesktopTill} from '../lib/desktop-till.mjs';
import {decodeRaster, loopbackPrinter, printedRows} from '../lib/escpos-printer.mjs';
import {bundlePageScript} from '../lib/page-bundle.mjs';
import {dotsToPng} from '../lib/png.mjs';
import {api} from '../lib/till-page.mjs';
import {privateCups} from './print/private-cups.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(here, '..', 'test-results', 'receipts');
const shopQr = 'https://verbix.example/liliya?ref=receipt';

const sale = {
  id: 'local-sale-000123-7f3a',
  number: 'local-5',
  items: [
    {name: 'Gul saveti «Premium»', qty: 1, price: 160000, discount: 0},
    {name: 'Atirgul qizil, 60 sm', qty: 3, price: 40000, discount: 10000},
    {name: 'Qadoqlash', qty: 0.5, price: 12000, discount: 0},
  ],
  total: 276000,
  discount: 0,
  deliveryAmount: 0,
  currency: 'UZS',
  payments: [{method: 'cash', amount: 300000, currency: 'UZS'}],
  cashierId: '7',
  storeId: '1',
  registerId: '2',
  shiftId: '31',
  createdAt: '2025-03-08T10:15:00+05:00',
};

const settings = {
  organizationName: 'Liliya gullari',
  address: "Toshkent, Amir Temur ko'chasi 15",
  stir: '305123456',
  phone: '+998 90 123 45 67',
  topText: 'Bayramingiz bilan!',
  bottomText: 'Xaridingiz uchun rahmat',
  showCustomQr: true,
  // Moved a little right: offsets must not knock the picture out of its place.
  qrLayout: {widthMm: 30, offsetX: 12},
};

// Builds, draws and prints one receipt in the page; answers the outcome or the error text.
function printInPage(session, {settings, widthMm, port}) {
  return session.asyncScript(`
    const p = window.__verbixPrint;
    const [raw, widthMm, port] = arguments;
    if (raw.showCustomQr) raw.qrUrl = p.qrPictureDataUrl(${JSON.stringify(shopQr)});
    const html = p.buildReceiptHtml({
      settings: p.normalizeReceiptSettings(raw),
      sale: ${JSON.stringify(sale)},
      store: {name: 'Chilonzor'},
      register: {name: 'Kassa 1'},
      cashierName: 'Dilnoza',
      customer: {name: 'Aziza', phone: '+998 93 555 11 22', addresses: ['', 'Yunusobod 4']},
      paperWidthMm: widthMm,
    });
    p.adapter.printReceiptHtml(html, {widthMm, host: '127.0.0.1', port, silent: true})
      .then((outcome) => done({outcome}), (e) => done({error: e.message}));`, [settings, widthMm, port]);
}

async function zbar(file) {
  const r = await run('zbarimg', ['--quiet', '--raw', file], {timeoutMs: 20000});
  return r.stdout.trim();
}

test('receipts drawn in the page reach a network printer as ESC/POS pictures', async (t) => {
  const home = await freshHome();
  // No system print queue may take a job that the loopback printer refused.
  home.env.CUPS_SERVER = path.join(home.dir, 'no-cups.sock');
  const d = await desktopSession([], {home});
  const printer = await loopbackPrinter();
  t.after(async () => {
    await printer.close();
    await d.dispose();
    await home.cleanup();
  });
  const {session} = d;
  await session.script(await bundlePageScript(path.join(here, 'print', 'page-entry.js')));
  await mkdir(outDir, {recursive: true});

  for (const [widthMm, dots, withQr] of [[58, 384, true], [80, 576, true], [100, 576, false]]) {
    await t.test(`${widthMm} mm paper prints ${dots} dots wide${withQr ? ' with the shop QR' : ''}`, async () => {
      const answer = await printInPage(session, {settings: {...settings, showCustomQr: withQr}, widthMm, port: printer.port});
      assert.equal(answer.error, undefined, answer.error);
      assert.equal(answer.outcome.method, 'network');
      const job = await printer.nextJob();
      assert.equal(answer.outcome.bytes, job.length);

      const picture = decodeRaster(job);
      assert.equal(picture.width, dots);
      assert.deepEqual([...picture.before], [0x1b, 0x40, 0x1b, 0x61, 0x01]);
      assert.deepEqual([...picture.after], [0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x42, 0x00]);
      // A receipt with a dozen rows of text, rules and (with QR) a picture of about 30 mm.
      const rows = printedRows(picture);
      assert.ok(rows > (withQr ? 400 : 250), `${rows} printed rows of ${picture.height}`);
      // Laid out across the printable width: totals reach the right edge, captions the left.
      let left = picture.width;
      let right = 0;
      picture.dots.forEach((dot, i) => {
        if (dot) {
          left = Math.min(left, i % picture.width);
          right = Math.max(right, i % picture.width);
        }
      });
      assert.ok(left < dots * 0.06 && right > dots * 0.94, `ink from ${left} to ${right} of ${dots}`);
      // The last block ends the picture: nothing was drawn out of its place.
      let lastInk = picture.height - 1;
      while (lastInk > 0 && !picture.dots.subarray(lastInk * picture.width, (lastInk + 1) * picture.width).includes(1)) lastInk--;
      assert.ok(picture.height - lastInk < 60, `${picture.height - lastInk} blank rows at the end`);

      const file = path.join(outDir, `receipt-${widthMm}mm.png`);
      await writeFile(file, dotsToPng(picture));
      assert.equal(await zbar(file), withQr ? shopQr : '');
    });
  }

  await t.test('a printer that takes nothing fails with the reason and the saved file', async () => {
    const closed = await loopbackPrinter();
    await closed.close();
    const answer = await printInPage(session, {settings, widthMm: 58, port: closed.port});
    assert.match(answer.error,
                 new RegExp(`^Не удалось напечатать: сетевой принтер 127\\.0\\.0\\.1:${closed.port}: .+\\. Чек сохранён: .+receipt-\\d+\\.bin$`));
  });
});

// The whole way a cashier takes it: a sale paid on the real sales screen prints its receipt at
// once through the system print queue named in the device settings, laid out for the device's
// 80 mm paper, with the QR picture the shop set in its receipt settings.
test('a sale paid on the sales screen prints its receipt with the shop QR', {timeout: 300_000}, async (t) => {
  const backend = await startBackend({listen: '127.0.0.1:5182', extraArgs: ['--seed', 'demo']});
  t.after(() => backend.stop());
  const shop = parseDemoShop(backend.lines());
  const printer = await loopbackPrinter();
  t.after(() => printer.close());
  const cups = await privateCups();
  t.after(() => cups.stop());
  await cups.addRawQueue('Kassa-Chek', printer.port);

  // The owner sets the branch's receipt (its QR is a picture of the shop's address) and sells,
  // so no administrator's approval stands between the sale and its receipt.
  const owner = shop.byRole('owner');
  const {token} = await api(backend.url, 'POST', '/api/pos/auth/login', '', {
    orgCode: shop.organisation, login: owner.login, password: owner.password, deviceKey: 'e2e-receipt-settings'});
  // A signed-in device is locked until it holds a register and someone types a PIN; the
  // back office takes one in the other branch, leaving the first branch's tills free.
  const {registers} = await api(backend.url, 'GET', '/api/pos/registers', token);
  const spare = registers.find((r) => r.available && String(r.branchId) !== String(owner.branches[0]));
  await api(backend.url, 'POST', `/api/pos/registers/${spare.id}/claim`, token, {});
  await api(backend.url, 'POST', '/api/pos/auth/pin', token, {pin: owner.pin});
  const QRCode = createRequire(path.resolve(here, '..', '..', 'ui', 'package.json'))('qrcode');
  await api(backend.url, 'PUT', '/api/receipt-settings', token, {
    branchId: owner.branches[0], showCustomQr: true, qrUrl: await QRCode.toDataURL(shopQr, {margin: 2, scale: 4}),
    qrLayout: {widthMm: 30}});

  const home = await freshHome();
  home.env.CUPS_SERVER = cups.socket;
  const d = await desktopSession([], {home});
  t.after(() => d.dispose());
  const {session} = d;
  await saveDeviceSettings(session, {receiptPrinterName: 'Kassa-Chek', receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: true});
  await signInDesktopTill(session, shop, owner);
  await openShift(session);
  await ringUp(session, 3);
  await payInFull(session);

  const picture = decodeRaster(await printer.nextJob(30000));
  assert.equal(picture.width, 576);
  const rows = printedRows(picture);
  assert.ok(rows > 400, `${rows} printed rows of ${picture.height}`);
  await mkdir(outDir, {recursive: true});
  const file = path.join(outDir, 'sale-80mm.png');
  await writeFile(file, dotsToPng(picture));
  assert.equal(await zbar(file), shopQr);
  // One sale, one receipt.
  await assert.rejects(printer.nextJob(1500), /no print job arrived/);
});
