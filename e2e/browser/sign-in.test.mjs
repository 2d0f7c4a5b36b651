// Signing a till in against the real backend with the demo shop: credentials, branch and
// register, PIN, lock, reload, sign-out and a second device claiming the freed register.
// Screenshots of each step land in test-results/sign-in/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import {
  animationsDone,
  chooseBranchAndRegister,
  dismissToasts,
  fillCredentials,
  toastWith,
  typePin,
} from '../lib/sign-in-page.mjs';

const SHOTS = path.join(repoRoot, 'e2e', 'test-results', 'sign-in');
const TILL = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };

describe('signing a till in', { timeout: 240_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let shop;
  let page;
  const problems = [];
  let claimed = { branch: '', register: '' };

  const shot = async (name) => {
    await animationsDone(page);
    await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    shop = parseDemoShop(env.backend.lines());
    page = await env.browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize(TILL);
  });

  it('1. signs in with the organisation id, login and password', async () => {
    const cashier = shop.byRole('cashier');
    await page.goto(env.backend.url + '/', { waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Вход в систему' }).waitFor();
    assert.match(page.url(), /\/login$/);
    await page.getByText('API online').waitFor();
    await shot('till-credentials');

    await fillCredentials(page, { organisation: shop.organisation, login: cashier.login, password: cashier.password });
    claimed = await chooseBranchAndRegister(page, {
      onBranchStep: () => shot('till-branch'),
      onRegisterStep: () => shot('till-register'),
    });
  });

  it('3. chose a branch and a register: the PIN screen names them', async () => {
    assert.equal(await page.getByTestId('pin-register').innerText().then((text) => text.split(' · ')[0]), claimed.register);
    if (claimed.branch) assert.equal(await page.getByTestId('pin-branch').innerText(), claimed.branch);
    await toastWith(page, 'Касса закреплена');
    await dismissToasts(page);
    await shot('till-pin');
  });

  it('4. a wrong PIN says so and stays on the PIN screen; the right one opens the till', async () => {
    await typePin(page, shop.wrongPin);
    await toastWith(page, 'PIN код неправильный');
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    assert.equal(await page.getByRole('img', { name: 'Введено 0 из 4' }).count(), 1);
    await shot('till-pin-wrong');
    await dismissToasts(page);

    const cashier = shop.byRole('cashier');
    await typePin(page, cashier.pin);
    await page.getByTestId('shell-place').waitFor();
    // A cashier lands on the sales screen.
    assert.equal(new URL(page.url()).pathname, '/sales');
    assert.ok((await page.getByTestId('shell-place').innerText()).split(' · ').includes(claimed.register));
  });

  it('5. locks, and the PIN opens it again', async () => {
    // The sales screen keeps the sidebar folded: open it to reach the employee switch.
    await page.getByRole('button', { name: 'Открыть меню' }).click();
    await page.getByTestId('switch-employee').click();
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    assert.match(page.url(), /\/login$/);
    await typePin(page, shop.byRole('cashier').pin);
    await page.getByTestId('shell-place').waitFor();
  });

  it('6. a reload returns to the PIN screen of the same register', async () => {
    await page.reload({ waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    assert.match(await page.getByTestId('pin-register').innerText(), new RegExp('^' + claimed.register));
  });

  it('2. a wrong password shows the message meant for a PIN typed by mistake', async () => {
    const other = await launchBrowser();
    try {
      const second = await other.context.newPage();
      const cashier = shop.byRole('cashier');
      await second.goto(env.backend.url + '/login', { waitUntil: 'load' });
      await fillCredentials(second, { organisation: shop.organisation, login: cashier.login, password: cashier.pin });
      const toast = await toastWith(second, 'Не удалось войти');
      assert.match(
        await toast.innerText(),
        /Неверный пароль для входа в кассу\. Это не PIN: на первом шаге нужен web-пароль сотрудника\./,
      );
      await second.getByRole('heading', { name: 'Вход в систему' }).waitFor();
    } finally {
      await other.close();
    }
  });

  it('7. sign-out releases the register and a second browser can claim it', async () => {
    await page.getByRole('button', { name: 'Дополнительные действия' }).click();
    await page.getByRole('menuitem', { name: 'Выйти' }).click();
    await page.getByRole('alertdialog', { name: 'Выйти из кассы?' }).getByRole('button', { name: 'Выйти' }).click();
    await page.getByRole('heading', { name: 'Вход в систему' }).waitFor();
    await toastWith(page, 'Сессия очищена');

    const other = await launchBrowser();
    try {
      const second = await other.context.newPage();
      const cashier = shop.byRole('cashier');
      await second.goto(env.backend.url + '/login', { waitUntil: 'load' });
      await fillCredentials(second, { organisation: shop.organisation, login: cashier.login, password: cashier.password });
      const branchHeading = second.getByRole('heading', { name: 'Выберите филиал' });
      const registerHeading = second.getByRole('heading', { name: 'Выберите свободную кассу' });
      await branchHeading.or(registerHeading).waitFor();
      if (await branchHeading.isVisible()) {
        await second.getByRole('button', { name: new RegExp(claimed.branch) }).click();
      }
      const freed = second.getByRole('list', { name: 'Свободные кассы' }).getByRole('button', { name: new RegExp('^' + claimed.register) });
      await freed.click();
      await second.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
      assert.match(await second.getByTestId('pin-register').innerText(), new RegExp('^' + claimed.register));
    } finally {
      await other.close();
    }
  });

  it('on a phone: the same screens fit 390×844', async () => {
    const phone = await env.browser.context.newPage();
    try {
      await phone.setViewportSize(PHONE);
      page = phone;
      const owner = shop.byRole('owner');
      await phone.goto(env.backend.url + '/login', { waitUntil: 'load' });
      await phone.getByRole('heading', { name: 'Вход в систему' }).waitFor();
      await phone.getByText('API online').waitFor();
      await shot('phone-credentials');
      await fillCredentials(phone, { organisation: shop.organisation, login: owner.login, password: owner.password });
      await chooseBranchAndRegister(phone, {
        onBranchStep: () => shot('phone-branch'),
        onRegisterStep: () => shot('phone-register'),
      });
      await dismissToasts(phone);
      await shot('phone-pin');

      // Nothing sticks out sideways, and every control is at least a thumb wide.
      const layout = await phone.evaluate(() => ({
        overflow: document.documentElement.scrollWidth - window.innerWidth,
        small: [...document.querySelectorAll('button')]
          .map((button) => ({ name: button.getAttribute('aria-label') ?? button.textContent.trim(), ...button.getBoundingClientRect().toJSON() }))
          .filter((box) => Math.min(box.width, box.height) < 43.5),
      }));
      assert.equal(layout.overflow, 0);
      assert.deepEqual(layout.small, []);
    } finally {
      await phone.close();
    }
    assert.deepEqual(problems, []);
  });
});
