// Steps of the selling screens in a Playwright page, and a direct API client to check what the
// backend holds afterwards.
import { randomUUID } from 'node:crypto';
import { parseDemoShop } from './demo-shop.mjs';
import { chooseBranchAndRegister, dismissToasts, fillCredentials, toastWith, typePin } from './sign-in-page.mjs';
import { signInByApi } from './till-page.mjs';

// Moves inside the single-page app without a reload (a reload locks the till to its PIN screen).
export async function goInside(page, path) {
  await page.evaluate((to) => {
    window.history.pushState({}, '', to);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}

export async function pressKeys(page, group, digits) {
  const pad = page.getByRole('group', { name: group });
  for (const digit of digits) {
    await pad.getByRole('button', { name: digit, exact: true }).click();
  }
}

// "1 234 сум" (with any blank between digit groups) to 1234.
export function sumOf(text) {
  const digits = text.replace(/[^\d-]/g, '');
  return Number(digits);
}

// Signs a second device of the organisation in through the API, for reading back sales and stock.
// It holds a register of its own.
export async function apiClient(baseUrl, person) {
  const token = await signInByApi(baseUrl, person, 'e2e-' + randomUUID());
  return async (path) => {
    const reply = await fetch(baseUrl + '/api' + path, { headers: { authorization: 'Bearer ' + token } });
    const json = await reply.json();
    if (!reply.ok) throw new Error(`GET ${path} failed (${reply.status}): ${JSON.stringify(json)}`);
    return json;
  };
}

// Opens the till in a fresh page as the demo shop's owner, on the first free register. Returns the
// page and an API client of the same organisation; the page's script errors go to `problems`.
export async function openTillAsOwner(env, viewport, problems) {
  const shop = parseDemoShop(env.backend.lines());
  const owner = shop.byRole('owner');
  const page = await env.browser.context.newPage();
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setViewportSize(viewport);
  const { branchId } = await signInOwner(page, env.backend.url, shop, owner);
  const api = await apiClient(env.backend.url, { organisation: shop.organisation, login: owner.login, password: owner.password, pin: owner.pin });
  return { shop, owner, page, api, branchId };
}

// Signs the page in at `url` as the shop's owner on the first free register, up to the work
// screens. Returns the branch and register the till chose.
export async function signInOwner(page, url, shop, owner) {
  await page.goto(url + '/', { waitUntil: 'load' });
  await fillCredentials(page, { organisation: shop.organisation, login: owner.login, password: owner.password });
  await chooseBranchAndRegister(page);
  await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
  await typePin(page, owner.pin);
  await page.getByTestId('shell-place').waitFor();
  await dismissToasts(page);
  const state = await page.evaluate(() => JSON.parse(localStorage.getItem('gardenbook-auth')).state);
  return { branchId: state.lastStoreId, registerId: state.lastRegisterId };
}

// The shift screen's "Открыть смену" with the counted cash; ends on the sales screen.
export async function openShift(page, cash) {
  await goInside(page, '/shift');
  await page.getByText('Смена не открыта').waitFor();
  await page.getByRole('button', { name: 'Открыть смену' }).click();
  const dialog = page.getByRole('dialog', { name: 'Открыть смену' });
  await dialog.getByLabel('Наличные на начало смены').first().fill(cash);
  await dialog.getByRole('button', { name: 'Открыть смену' }).click();
  await toastWith(page, 'Смена открыта');
  await page.waitForURL(/\/sales$/);
}
