// Steps of the till's own screens in the real desktop host, driven over WebDriver the way a
// cashier would take them: device settings, sign-in, the shift and a sale.
import {waitFor} from './desktop.mjs';

const json = (value) => JSON.stringify(value);

// True once a heading with exactly this text is on the page.
const headingShown = (session, name) => session.script(
    `return [...document.querySelectorAll('h1, h2')].some((h) => h.textContent.trim() === ${json(name)});`);

export function waitForHeading(session, name, timeoutMs = 20000) {
  return waitFor(() => headingShown(session, name), {timeoutMs, what: `the heading "${name}"`});
}

// Clicks the enabled button whose text or label matches, inside `within` (a CSS selector) when given.
export async function pressButton(session, name, {within = 'body', timeoutMs = 15000} = {}) {
  const matcher = name instanceof RegExp ? `new RegExp(${json(name.source)})` : null;
  await waitFor(() => session.script(`
    const scope = document.querySelector(${json(within)});
    if (!scope) return false;
    const wanted = (text) => ${matcher ? `${matcher}.test(text)` : `text === ${json(name)}`};
    const button = [...scope.querySelectorAll('button')].find((b) => !b.disabled &&
        (wanted(b.textContent.trim()) || wanted(b.getAttribute('aria-label') ?? '')));
    if (!button) return false;
    button.click();
    return true;`), {timeoutMs, what: `the button "${name}"`});
}

export function toastShown(session, text, timeoutMs = 20000) {
  return waitFor(() => session.script(
      `return [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes(${json(text)}));`),
  {timeoutMs, what: `a toast with "${text}"`});
}

// Saves device settings as the settings screen would and starts the page again, so the till
// reads them at start-up like any saved setting.
export async function saveDeviceSettings(session, settings) {
  await session.script(`
    localStorage.setItem('gardenbook-settings', JSON.stringify({version: 13, state: ${json(settings)}}));
    window.__beforeReload = true;
    location.reload();`);
  await waitFor(() => session.script('return document.readyState === "complete" && !window.__beforeReload'),
                {timeoutMs: 20000, what: 'the page to start again'});
}

// Credentials, the first branch and its first free register, then the PIN.
export async function signInDesktopTill(session, shop, person) {
  await waitForHeading(session, 'Вход в систему');
  await session.type('input[autocomplete="organization"]', shop.organisation);
  await session.type('input[autocomplete="username"]', person.login);
  await session.type('input[autocomplete="current-password"]', person.password);
  await waitFor(() => session.script('return !document.querySelector("button[type=submit]").disabled'),
                {what: 'the sign-in button to enable'});
  await session.click('button[type="submit"]');
  // Someone of several branches picks the first one first.
  await waitFor(async () => await headingShown(session, 'Выберите филиал') || await headingShown(session, 'Выберите свободную кассу'),
                {timeoutMs: 20000, what: 'the branch or register step'});
  if (await headingShown(session, 'Выберите филиал')) {
    await pressButton(session, /./, {within: '[aria-label="Филиалы"]'});
  }
  await waitForHeading(session, 'Выберите свободную кассу');
  await pressButton(session, /./, {within: '[aria-label="Свободные кассы"]'});
  await waitForHeading(session, 'Введите PIN-код');
  for (const digit of person.pin) {
    await session.script(`
      [...document.querySelectorAll('[aria-label="PIN-код"] .keypad__key')]
        .find((key) => key.textContent === ${json(digit)}).click();`);
  }
  await waitFor(() => session.script('return !!document.querySelector("[data-testid=shell-place]")'),
                {timeoutMs: 15000, what: 'the signed-in till'});
}

// Moves inside the single-page app without a reload (a reload locks the till to its PIN screen).
export function goInside(session, to) {
  return session.script(`window.history.pushState({}, '', ${json(to)}); window.dispatchEvent(new PopStateEvent('popstate'));`);
}

export async function openShift(session, openingCash = '100000') {
  await goInside(session, '/shift');
  await pressButton(session, 'Открыть смену');
  const field = '[role="dialog"] input';
  await waitFor(() => session.script(`return !!document.querySelector(${json(field)})`), {what: 'the opening cash field'});
  await session.type(field, openingCash);
  await pressButton(session, 'Открыть смену', {within: '[role="dialog"]'});
  await toastShown(session, 'Смена открыта');
}

// Taps the first `count` sellable product cards once each on the sales screen.
export async function ringUp(session, count) {
  await goInside(session, '/sales');
  await waitFor(() => session.script(`return document.querySelectorAll('button.product-tile:not([disabled])').length >= ${count}`),
                {timeoutMs: 20000, what: 'the product cards'});
  await session.script(`
    [...document.querySelectorAll('button.product-tile:not([disabled])')].slice(0, ${count}).forEach((tile) => tile.click());`);
  await waitFor(() => session.script(`return document.querySelectorAll('.receipt-line').length === ${count}`),
                {what: `${count} receipt lines`});
}

// Pays the open receipt in full with the payment window's first method (cash).
export async function payInFull(session) {
  await pressButton(session, /^К оплате/, {within: '[aria-label="Открытый чек"]'});
  await pressButton(session, 'Провести', {within: '[role="dialog"]'});
  try {
    await toastShown(session, 'Продажа проведена');
  } catch (error) {
    // Whatever stands in the way (an approval, a refusal) is the useful part of the failure.
    const shown = await session.script(`return [...document.querySelectorAll('.toast, [role=dialog]')].map((n) => n.textContent).join(' | ')`);
    throw new Error(`${error.message}; on screen: ${shown}`);
  }
}
