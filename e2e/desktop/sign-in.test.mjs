// The real host with the real backend: after sign-in the till's session sits sealed in
// pos-session.json, and a restart of the host opens the PIN screen of the same register.
// The UI in the host talks to the local backend at 127.0.0.1:5182 (its default address), so this
// runs where that port is free: in the test's own network namespace (lib/private-network.sh).
import {readFile} from 'node:fs/promises';
import path from 'node:path';
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {startBackend} from '../lib/browser.mjs';
import {parseDemoShop} from '../lib/demo-shop.mjs';
import {desktopSession, freshHome, waitFor} from '../lib/desktop.mjs';

const LOCAL_BACKEND = '127.0.0.1:5182';

const text = (session, css) =>
  session.script(`const e = document.querySelector(${JSON.stringify(css)}); return e ? e.textContent : null;`);

const heading = (session, name) =>
  waitFor(async () => (await session.script(
      `return [...document.querySelectorAll('h1')].some((h) => h.textContent.trim() === ${JSON.stringify(name)});`)),
  {timeoutMs: 20000, what: `the heading "${name}"`});

async function pressPin(session, pin) {
  for (const digit of pin) {
    await session.script(`
      [...document.querySelectorAll('[aria-label="PIN-код"] .keypad__key')]
        .find((key) => key.textContent === ${JSON.stringify(digit)}).click();`);
  }
}

test('the sealed session survives a restart of the host', {timeout: 180_000}, async (t) => {
  let backend;
  try {
    backend = await startBackend({listen: LOCAL_BACKEND, extraArgs: ['--seed', 'demo']});
  } catch (error) {
    throw new Error(`the backend could not take ${LOCAL_BACKEND}; run through lib/private-network.sh\n${error.message}`);
  }
  t.after(() => backend.stop());
  const shop = parseDemoShop(backend.lines());
  const cashier = shop.byRole('cashier');
  const home = await freshHome();
  t.after(() => home.cleanup());

  let register;
  const first = await desktopSession([], {home});
  try {
    const {session} = first;
    await heading(session, 'Вход в систему');
    await session.type('input[autocomplete="organization"]', shop.organisation);
    await session.type('input[autocomplete="username"]', cashier.login);
    await session.type('input[autocomplete="current-password"]', cashier.password);
    await waitFor(() => session.script('return !document.querySelector("button[type=submit]").disabled'),
                  {what: 'the sign-in button to enable (device identity from the host)'});
    await session.click('button[type="submit"]');

    await heading(session, 'Выберите свободную кассу');
    await waitFor(() => session.script('return !!document.querySelector("[aria-label=\\"Свободные кассы\\"] button")'),
                  {timeoutMs: 15000, what: 'the free registers'});
    register = (await text(session, '[aria-label="Свободные кассы"] .choice__title')).trim();
    await session.click('[aria-label="Свободные кассы"] button');
    await heading(session, 'Введите PIN-код');
    await pressPin(session, cashier.pin);
    await waitFor(() => text(session, '[data-testid="shell-place"]'), {timeoutMs: 15000, what: 'the signed-in till'});

    // The session is on disk only as the host's sealed envelope: no token or secret in the clear.
    const file = path.join(home.env.XDG_DATA_HOME, 'app.verbix.pos', 'pos-session.json');
    const raw = await readFile(file, 'utf8');
    const envelope = JSON.parse(raw);
    assert.deepEqual(Object.keys(envelope).sort(), ['format', 'value']);
    assert.equal(envelope.format, 'dpapi-v1');
    assert.match(envelope.value, /^[0-9a-f]+$/);
    assert.doesNotMatch(raw, /token|pinProofSecret|Bearer/);

    // The page's own storage holds no token either.
    const mirror = await session.script('return localStorage.getItem("gardenbook:pos-session")');
    assert.ok(mirror && !/"token"|pinProofSecret/.test(mirror), mirror);
  } finally {
    await first.dispose();
  }

  const second = await desktopSession([], {home});
  try {
    const {session} = second;
    await heading(session, 'Введите PIN-код');
    await waitFor(async () => ((await text(session, '[data-testid="pin-register"]')) ?? '').startsWith(register),
                  {what: `the PIN screen of ${register}`});
    await pressPin(session, cashier.pin);
    await waitFor(() => text(session, '[data-testid="shell-place"]'), {timeoutMs: 15000, what: 'the signed-in till'});
  } finally {
    await second.dispose();
  }
});
