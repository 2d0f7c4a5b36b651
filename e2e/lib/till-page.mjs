// What a browser till keeps in its page, read from a Playwright page.
import { chooseBranchAndRegister, dismissToasts, fillCredentials, typePin } from './sign-in-page.mjs';

// Signs a fresh browser till in and waits for the work layout.
export async function signInTill(page, url, person, shop, registerIndex = 0) {
  await page.goto(url + '/', { waitUntil: 'load' });
  await page.getByRole('heading', { name: 'Вход в систему' }).waitFor();
  await fillCredentials(page, { organisation: shop.organisation, login: person.login, password: person.password });
  const place = await chooseBranchAndRegister(page, { registerIndex });
  await typePin(page, person.pin);
  await page.getByTestId('topbar').waitFor({ timeout: 30_000 });
  await dismissToasts(page);
  return place;
}

// A value of the page's "gardenbook-pos" database.
export function readDatabase(page, key) {
  return page.evaluate(
    (wanted) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('gardenbook-pos');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const read = open.result.transaction('state', 'readonly').objectStore('state').get(wanted);
          read.onsuccess = () => resolve(read.result ?? null);
          read.onerror = () => reject(read.error);
        };
      }),
    key,
  );
}

export async function tillToken(page) {
  const session = await readDatabase(page, 'pos-session');
  if (!session?.token) throw new Error('the till holds no session token');
  return session.token;
}

export async function tillPlace(page) {
  return page.evaluate(() => {
    const raw = JSON.parse(localStorage.getItem('gardenbook-auth') ?? '{}');
    return { branchId: raw.state?.lastStoreId ?? '', registerId: raw.state?.lastRegisterId ?? '' };
  });
}

export async function api(url, method, route, token, body) {
  const answer = await fetch(url + route, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: 'Bearer ' + token } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  if (!answer.ok) throw new Error(`${method} ${route}: ${answer.status} ${text}`);
  return text ? JSON.parse(text) : {};
}

// Signs a device in through the API as far as a working till: the sign-in, the first free
// register and the PIN (a till without a PIN is locked and the backend serves it only its lock
// screen). Returns the token.
export async function signInByApi(url, { organisation, login, password, pin }, deviceKey) {
  const { token } = await api(url, 'POST', '/api/pos/auth/login', null, { orgCode: organisation, login, password, deviceKey });
  const { registers } = await api(url, 'GET', '/api/pos/registers', token);
  const free = registers.find((register) => register.available);
  if (!free) throw new Error('no free register for ' + deviceKey);
  await api(url, 'POST', `/api/pos/registers/${free.id}/claim`, token, {});
  await api(url, 'POST', '/api/pos/auth/pin', token, { pin });
  return token;
}

// The connection button's state: true online, false offline.
export async function shownOnline(page) {
  return (await page.getByTestId('connection-status').getAttribute('data-online')) === 'true';
}

export async function waitForConnection(page, online, timeout = 40_000) {
  await page.getByTestId('connection-status').and(page.locator(`[data-online="${online}"]`)).waitFor({ timeout });
}
