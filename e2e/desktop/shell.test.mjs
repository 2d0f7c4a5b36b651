// The signed-in shell inside the real host: the top bar's display-mode button switches the real
// window, and a close from the window manager is refused with the till's own notice while a
// cashier without the right to close the program is at work. Needs the local backend's port, so
// it runs in the test's own network namespace (lib/private-network.sh).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {startBackend} from '../lib/browser.mjs';
import {parseDemoShop} from '../lib/demo-shop.mjs';
import {desktopSession, freshHome, managedHostWindows, sleep, waitFor, wmClose} from '../lib/desktop.mjs';

const LOCAL_BACKEND = '127.0.0.1:5182';
const CLOSE_NOTICE = 'Закрывать программу может только сотрудник с правом «Закрывать программу».';

const script = (session, body) => session.script(body);
const present = (session, css) => script(session, `return !!document.querySelector(${JSON.stringify(css)});`);

async function signIn(session, shop, person) {
  await waitFor(() => present(session, 'input[autocomplete="organization"]'), {timeoutMs: 20000, what: 'the sign-in form'});
  await session.type('input[autocomplete="organization"]', shop.organisation);
  await session.type('input[autocomplete="username"]', person.login);
  await session.type('input[autocomplete="current-password"]', person.password);
  await waitFor(() => script(session, 'return !document.querySelector("button[type=submit]").disabled'),
                {what: 'the sign-in button to enable'});
  await session.click('button[type="submit"]');
  await waitFor(() => present(session, '[aria-label="Свободные кассы"] button'), {timeoutMs: 20000, what: 'the free registers'});
  await session.click('[aria-label="Свободные кассы"] button');
  await waitFor(() => present(session, '[aria-label="PIN-код"] .keypad__key'), {what: 'the PIN pad'});
  for (const digit of person.pin) {
    await script(session, `
      [...document.querySelectorAll('[aria-label="PIN-код"] .keypad__key')]
        .find((key) => key.textContent === ${JSON.stringify(digit)}).click();`);
  }
  await waitFor(() => present(session, '[data-testid="topbar"]'), {timeoutMs: 20000, what: 'the top bar'});
}

test('the top bar switches the real window and a window-manager close is refused', {timeout: 180_000}, async (t) => {
  const backend = await startBackend({listen: LOCAL_BACKEND, extraArgs: ['--seed', 'demo']});
  t.after(() => backend.stop());
  const shop = parseDemoShop(backend.lines());
  const home = await freshHome();
  t.after(() => home.cleanup());
  const desktop = await desktopSession([], {home});
  t.after(() => desktop.dispose());
  const {session} = desktop;

  await signIn(session, shop, shop.byRole('cashier'));
  await waitFor(async () => (await session.invoke('window_get_display_mode')).ok?.mode === 'fullscreen',
                {timeoutMs: 5000, what: 'the initial fullscreen'});

  // The button names what pressing it does, and the window follows.
  assert.equal(await script(session, 'return document.querySelector("[data-testid=display-mode]").title'), 'Оконный режим');
  await session.click('[data-testid="display-mode"]');
  await waitFor(async () => (await session.invoke('window_get_display_mode')).ok?.mode === 'windowed',
                {timeoutMs: 5000, what: 'the windowed mode'});
  await waitFor(async () => (await script(session, 'return document.querySelector("[data-testid=display-mode]").title')) === 'Полноэкранный режим',
                {what: 'the button to offer full screen'});
  await session.click('[data-testid="display-mode"]');
  await waitFor(async () => (await session.invoke('window_get_display_mode')).ok?.fullscreen === true,
                {timeoutMs: 5000, what: 'full screen again'});

  // A close from the window manager: refused, and the cashier is told why.
  const [id] = await managedHostWindows();
  await wmClose(id);
  await waitFor(() => script(session, `return [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes(${JSON.stringify(CLOSE_NOTICE)}));`),
                {timeoutMs: 5000, what: 'the close notice'});
  await sleep(500);
  assert.deepEqual(await managedHostWindows(), [id], 'the window survived');
});
