// Two tills and one printer: a till without a printer asks the backend for a pre-check on the
// desktop till; the print agent in the real host's page claims it, prints it through the system
// print queue to a network printer on loopback, and the job ends completed. With the configured
// printer gone the job fails as "PRINTER_NOT_FOUND" and nothing is printed.
// The UI in the host talks to the local backend at 127.0.0.1:5182, so this runs through
// lib/private-network.sh like the other tests that need that port.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {mkdir, writeFile} from 'node:fs/promises';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {startBackend} from '../lib/browser.mjs';
import {parseDemoShop} from '../lib/demo-shop.mjs';
import {desktopSession, freshHome, waitFor} from '../lib/desktop.mjs';
import {decodeRaster, loopbackPrinter, printedRows} from '../lib/escpos-printer.mjs';
import {bundlePageScript} from '../lib/page-bundle.mjs';
import {dotsToPng} from '../lib/png.mjs';
import {privateCups} from './print/private-cups.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const LOCAL_BACKEND = '127.0.0.1:5182';
const QUEUE = 'Kassa-Loopback';

// The second till: a plain HTTP client with its own device, signed in and at a register.
async function otherTill(base, shop, person) {
  let token = '';
  const call = async (method, target, body) => {
    const res = await fetch(base + target, {
      method,
      headers: {'content-type': 'application/json', ...(token ? {authorization: `Bearer ${token}`} : {})},
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(15000),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${target}: ${res.status} ${JSON.stringify(json)}`);
    return json;
  };
  token = (await call('POST', '/api/pos/auth/login', {
    orgCode: shop.organisation, login: person.login, password: person.password, trustedDevice: true,
    deviceKey: 'phone-till-e2e', deviceName: 'VERBIX POS · Браузер', platform: 'browser', deviceType: 'desktop',
    osName: 'Linux', appVersion: 'e2e'})).token;
  const free = await call('GET', `/api/pos/branches/${person.branches[0]}/registers/free`);
  await call('POST', `/api/pos/registers/${free.registers[0].id}/claim`, {});
  await call('POST', '/api/pos/auth/pin', {pin: person.pin});
  return {call, get: (target) => call('GET', target), post: (target, body = {}) => call('POST', target, body)};
}

const precheckSale = (registerId) => ({
  id: `PRE-${Date.now()}`,
  items: [
    {id: 'l1', type: 'product', name: 'Atirgul qizil, 60 sm', qty: 3, price: 40000, discount: 0},
    {id: 'l2', type: 'service', name: 'Qadoqlash', qty: 1, price: 15000, discount: 0},
  ],
  total: 135000, goodsTotal: 135000, deliveryAmount: 0, discount: 0, currency: 'UZS',
  paymentMethod: 'cash', payments: [], registerId, createdAt: new Date().toISOString(),
});

async function signInTill(session, shop, cashier) {
  const heading = (name) => waitFor(() => session.script(
      `return [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === ${JSON.stringify(name)});`),
  {timeoutMs: 20000, what: `the heading "${name}"`});
  await heading('Вход в систему');
  await session.type('input[autocomplete="organization"]', shop.organisation);
  await session.type('input[autocomplete="username"]', cashier.login);
  await session.type('input[autocomplete="current-password"]', cashier.password);
  await waitFor(() => session.script('return !document.querySelector("button[type=submit]").disabled'),
                {what: 'the sign-in button to enable'});
  await session.click('button[type="submit"]');
  await heading('Выберите свободную кассу');
  await waitFor(() => session.script('return !!document.querySelector("[aria-label=\\"Свободные кассы\\"] button")'),
                {timeoutMs: 15000, what: 'the free registers'});
  await session.click('[aria-label="Свободные кассы"] button');
  await heading('Введите PIN-код');
  for (const digit of cashier.pin) {
    await session.script(`
      [...document.querySelectorAll('[aria-label="PIN-код"] .keypad__key')]
        .find((key) => key.textContent === ${JSON.stringify(digit)}).click();`);
  }
  await waitFor(() => session.script('return !!document.querySelector("[data-testid=shell-place]")'),
                {timeoutMs: 15000, what: 'the signed-in till'});
}

test('a pre-check asked by another till is printed by the desktop till\'s agent', {timeout: 300_000}, async (t) => {
  const backend = await startBackend({listen: LOCAL_BACKEND, extraArgs: ['--seed', 'demo']});
  t.after(() => backend.stop());
  const shop = parseDemoShop(backend.lines());
  const printer = await loopbackPrinter();
  t.after(() => printer.close());
  const cups = await privateCups();
  t.after(() => cups.stop());
  await cups.addRawQueue(QUEUE, printer.port);

  const home = await freshHome();
  home.env.CUPS_SERVER = cups.socket;
  const desk = await desktopSession([], {home});
  t.after(() => desk.dispose());
  const {session} = desk;
  const cashier = shop.byRole('cashier');
  await signInTill(session, shop, cashier);

  await session.script(`localStorage.setItem('gardenbook-settings', JSON.stringify({version: 13, state: {
    receiptPrinterName: ${JSON.stringify(QUEUE)}, receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: true}}));`);
  await session.script(await bundlePageScript(path.join(here, 'print', 'agent-entry.js')));
  const started = await session.asyncScript(
      'window.__verbixPrintAgent.start().then((id) => done({id}), (e) => done({error: e.message}));');
  assert.equal(started.error, undefined, started.error);

  // Another person of a branch the desktop till belongs to asks from another device.
  const other = shop.staff.find((person) => person.login !== cashier.login && person.branches.some((b) => cashier.branches.includes(b)));
  assert.ok(other, 'someone else in the cashier\'s branch');
  const phone = await otherTill(backend.url, shop, {...other, branches: other.branches.filter((b) => cashier.branches.includes(b))});
  const target = await waitFor(async () => (await phone.get('/api/pos/print-targets')).targets
      .find((entry) => entry.online && String(entry.registerId) === String(started.id)),
  {timeoutMs: 20000, what: 'the desktop till to announce itself as a print target'});

  const queue = (n) => phone.post('/api/pos/print-jobs/precheck', {
    sale: precheckSale(started.id), targetDeviceId: String(target.deviceId), clientRequestId: `precheck:e2e-${n}`});
  const jobState = (id) => phone.get(`/api/pos/print-jobs/${encodeURIComponent(id)}`).then((answer) => answer.job);

  await t.test('the agent claims and prints it; the job ends completed', async () => {
    const {job} = await queue(1);
    assert.equal(job.status, 'QUEUED');
    const bytes = await printer.nextJob(60000);
    const picture = decodeRaster(bytes);
    assert.equal(picture.width, 576);
    assert.ok(printedRows(picture) > 150, `${printedRows(picture)} printed rows of ${picture.height}`);
    const outDir = path.resolve(here, '..', 'test-results', 'receipts');
    await mkdir(outDir, {recursive: true});
    await writeFile(path.join(outDir, 'agent-precheck-80mm.png'), dotsToPng(picture));
    const done = await waitFor(async () => {
      const state = await jobState(job.id);
      return state.status === 'COMPLETED' && state;
    }, {timeoutMs: 20000, what: 'the job to complete'});
    assert.equal(done.attemptCount, 1);
  });

  await t.test('with the configured printer gone the job fails as PRINTER_NOT_FOUND and prints nothing', async () => {
    await session.script(`window.__verbixPrintAgent.setDeviceSettings({receiptPrinterName: 'Removed printer'});`);
    const {job} = await queue(2);
    const failed = await waitFor(async () => {
      const state = await jobState(job.id);
      return state.status === 'FAILED' && state;
    }, {timeoutMs: 40000, what: 'the job to fail'});
    assert.equal(failed.errorCode, 'PRINTER_NOT_FOUND');
    await assert.rejects(printer.nextJob(1500), /no print job arrived/);
  });
});
