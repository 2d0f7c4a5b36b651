// Steps of the selling screens in a Playwright page, and a direct API client to check what the
// backend holds afterwards.
import { randomUUID } from 'node:crypto';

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
export async function apiClient(baseUrl, { organisation, login, password }) {
  const answer = await fetch(baseUrl + '/api/pos/auth/login', {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ orgCode: organisation, login, password, deviceKey: 'e2e-' + randomUUID() }),
  });
  const body = await answer.json();
  if (!answer.ok || !body.token) {
    throw new Error(`API sign-in failed (${answer.status}): ${JSON.stringify(body)}`);
  }
  return async (path) => {
    const reply = await fetch(baseUrl + '/api' + path, { headers: { authorization: 'Bearer ' + body.token } });
    const json = await reply.json();
    if (!reply.ok) throw new Error(`GET ${path} failed (${reply.status}): ${JSON.stringify(json)}`);
    return json;
  };
}
