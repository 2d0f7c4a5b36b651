// Every dialog of the till at 1280 × 800 and 390 × 844, in Chromium against the real backend with
// the demo flower shop: its title and main action are in view without scrolling, nothing covers
// them, and opening it neither scrolls the page nor moves the screen under it. Each problem found
// is listed, so one run names every dialog that does not fit. Screenshots land in
// test-results/dialogs/.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { runSql, sqlText } from '../lib/backend-database.mjs';
import { repoRoot, useBackendAndBrowser } from '../lib/browser.mjs';
import { parseDemoShop } from '../lib/demo-shop.mjs';
import { layoutMoves, outOfView, pageLayout } from '../lib/dialog-fit.mjs';
import { goInside, openShift, signInOwner } from '../lib/selling-page.mjs';
import { setSystemBehavior } from '../lib/shop-settings.mjs';
import { animationsDone, dismissToasts, toastWith, typePin } from '../lib/sign-in-page.mjs';

const SHOTS = process.env.DIALOG_SHOTS ?? path.join(repoRoot, 'e2e', 'test-results', 'dialogs');
const SIZES = {
  till: { width: 1280, height: 800 },
  phone: { width: 390, height: 844 },
};
const RIBBON = 'Лента атласная 25 мм красная';

const closeWith = (name) => (dialog) => dialog.getByRole('button', { name, exact: true }).click();
const escape = (dialog) => dialog.page().keyboard.press('Escape');

// At the till a drawer count is typed on the dialog's keypad: it shows whole, beside the fields.
const keypadAtTill = (label) => (dialog, size) => (size === 'till' ? [['keypad', dialog.getByRole('group', { name: label })]] : []);

// The shift screen before the shift is open.
const CLOSED_SHIFT = [
  {
    name: 'shift-open',
    title: 'Открыть смену',
    action: 'Открыть смену',
    opener: (page) => page.getByRole('button', { name: 'Открыть смену' }),
    alsoInView: keypadAtTill('Сумма, UZS'),
  },
];

// The shift screen with the shift open.
const OPEN_SHIFT = [
  ...[
    ['cash-in', 'Внесение наличных', 'Внесение наличных'],
    ['cash-out', 'Изъятие наличных', 'Изъятие наличных'],
    ['cash-refund', 'Возврат', 'Возврат наличных'],
  ].map(([name, button, title]) => ({
    name,
    title: `Операция смены: ${title}`,
    action: 'Сохранить операцию',
    opener: (page) => page.getByRole('button', { name: button, exact: true }),
    alsoInView: keypadAtTill('Клавиатура'),
  })),
  {
    name: 'shift-close',
    title: 'Закрыть смену',
    action: 'Закрыть смену',
    opener: (page) => page.getByRole('button', { name: 'Закрыть смену' }),
    alsoInView: keypadAtTill('Сумма, UZS'),
  },
];

const paymentWindow = (page, size) => page.getByRole('dialog', { name: size === 'till' ? 'Разделение оплаты' : 'Оплата' });
const parkedList = (page) => page.getByRole('dialog', { name: 'Отложенные чеки' });
const more = (item) => async (page) => page.getByRole('menu', { name: 'Ещё' }).getByRole('menuitem', { name: item }).click();

// The sales screen with two lines on the receipt. `part` is what must show on a phone first: the
// receipt sheet or the catalog under it.
const SALES = [
  {
    name: 'line-editor',
    // Titled with the line's product.
    title: (page) => page.locator('.receipt-line__name').first().innerText(),
    action: 'Сохранить',
    part: 'receipt',
    opener: (page) => page.getByRole('button', { name: /^Изменить позицию / }).first(),
  },
  {
    name: 'quantity',
    title: RIBBON,
    action: 'Добавить',
    part: 'catalog',
    setup: async (page) => page.getByRole('searchbox', { name: 'Поиск товара' }).fill(RIBBON),
    opener: (page) => page.locator('button.product-tile', { hasText: RIBBON }).first(),
    teardown: async (page) => page.getByRole('searchbox', { name: 'Поиск товара' }).fill(''),
  },
  { name: 'receipt-discount', title: 'Скидка на чек', action: 'Применить', part: 'receipt', opener: (page) => page.getByRole('button', { name: 'Скидка на чек' }) },
  {
    name: 'delivery',
    title: 'Стоимость доставки',
    action: 'Сохранить',
    part: 'receipt',
    opener: (page) => page.getByRole('button', { name: /^Стоимость доставки/ }),
  },
  { name: 'customer-picker', title: 'Клиенты', action: 'Закрыть', part: 'receipt', opener: (page) => page.locator('.receipt-customer__main') },
  { name: 'sale-price', title: 'Цена продажи', action: 'Применить', part: 'receipt', opener: (page) => page.getByRole('button', { name: 'Ещё', exact: true }), then: more('Цена продажи') },
  { name: 'campaigns', title: 'Кампании и подарки', action: 'Закрыть', part: 'receipt', opener: (page) => page.getByRole('button', { name: 'Ещё', exact: true }), then: more('Кампании и подарки') },
  { name: 'print-target', title: 'Касса для печати', action: 'Закрыть', part: 'receipt', opener: (page) => page.getByRole('button', { name: 'Ещё', exact: true }), then: more('Касса для печати') },
  { name: 'payment', title: 'Оплата', action: 'Провести', part: 'receipt', opener: (page) => page.getByRole('button', { name: /^К оплате/ }) },
  {
    // A phone has no split window: its payment window asks each amount on its own.
    name: 'payment-split',
    title: 'Разделение оплаты',
    action: 'Распределите всю сумму',
    part: 'receipt',
    sizes: ['till'],
    opener: (page) => page.getByRole('button', { name: 'Разделить' }),
  },
  {
    // The split window, and any payment window on a phone, asks each method's amount in a dialog
    // of its own over the window.
    name: 'payment-amount',
    title: 'Наличные',
    // The phone's window starts with the whole sum in cash, so the cash amount is an edit there.
    action: { till: 'Сохранить', phone: 'Сохранить изменения' },
    part: 'receipt',
    opener: (page, size) => page.getByRole('button', size === 'till' ? { name: 'Разделить' } : { name: /^К оплате/ }),
    then: async (page, size) => paymentWindow(page, size).getByRole('button', { name: 'Наличные', exact: true }).click(),
    close: async (dialog, size) => {
      await escape(dialog);
      await escape(paymentWindow(dialog.page(), size));
    },
  },
  {
    name: 'parked-receipts',
    title: 'Отложенные чеки',
    action: 'Закрыть',
    part: 'receipt',
    opener: (page) => page.getByRole('button', { name: /^Отложенные чеки: / }),
  },
  {
    name: 'parked-delete',
    title: 'Удалить отложенный чек?',
    role: 'alertdialog',
    action: 'Удалить',
    part: 'receipt',
    opener: (page) => page.getByRole('button', { name: /^Отложенные чеки: / }),
    then: async (page) => parkedList(page).getByRole('button', { name: /^Удалить / }).first().click(),
    close: async (dialog) => {
      await closeWith('Отмена')(dialog);
      await escape(parkedList(dialog.page()));
    },
  },
  { name: 'clear-receipt', title: 'Очистить чек?', role: 'alertdialog', action: 'Очистить', part: 'receipt', opener: (page) => page.getByRole('button', { name: 'Очистить чек' }), close: closeWith('Отмена') },
];

// The locked till. The PIN screen is no dialog, but it is the one screen every shift starts on:
// its title and its whole keypad must show without scrolling too.
const LOCKED = [
  { name: 'pin-exit', title: 'Выйти из кассы?', role: 'alertdialog', action: 'Выйти', landmark: '.pin-card', opener: (page) => page.getByRole('button', { name: 'Дополнительные действия' }), then: async (page) => page.getByRole('menuitem', { name: 'Выйти' }).click(), close: closeWith('Отмена') },
];

describe('every dialog of the till fits the till and the phone', { timeout: 600_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let shop;
  let page;
  const problems = [];

  before(async () => {
    await mkdir(SHOTS, { recursive: true });
    shop = parseDemoShop(env.backend.lines());
    // The cashier's line deletion waits for an administrator, so the approval dialog can be asked
    // for; the shop requires a seller per receipt, which the quick workflow asks for itself.
    runSql(
      env.backend.dataDir,
      `UPDATE users SET permissions = json_set(permissions, '$."approval.pos.sales.deleteLine"', json('true')) WHERE login = ${sqlText(shop.byRole('cashier').login)};`,
    );
    setSystemBehavior(env.backend.dataDir, shop.organisation, 'requireSellerForSale', true);
    page = await env.browser.context.newPage();
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewportSize(SIZES.till);
    await signInOwner(page, env.backend.url, shop, shop.byRole('owner'));
  });

  after(() => {
    assert.deepEqual(problems, []);
  });

  const phoneSheet = async (part) => {
    const toggle = page.getByRole('button', { name: /^Чек · \d+ поз\./ });
    if (!(await toggle.isVisible())) return;
    const open = await page.locator('main.sales--sheet-open').count();
    if ((part === 'receipt') !== (open > 0)) await toggle.click();
  };

  // Opens the dialog at each size, notes every way it does not fit, photographs it and closes it.
  // Answers the problems found, one line each.
  const check = async (entry) => {
    const found = [];
    for (const [size, viewport] of Object.entries(SIZES)) {
      if (entry.sizes && !entry.sizes.includes(size)) continue;
      const where = `${entry.name} at ${size} (${viewport.width} × ${viewport.height})`;
      await page.setViewportSize(viewport);
      if (entry.part) await phoneSheet(entry.part);
      await dismissToasts(page);
      const opener = entry.opener(page, size);
      await opener.scrollIntoViewIfNeeded();
      const name = typeof entry.title === 'function' ? (await entry.title(page)).trim() : entry.title;
      const landmark = entry.landmark ?? '.shell-screen';
      const before = await pageLayout(page, landmark);
      await opener.click();
      await entry.then?.(page, size);
      const dialog = page.getByRole(entry.role ?? 'dialog', { name, exact: true });
      await dialog.waitFor();
      await animationsDone(page);
      const titleId = await dialog.getAttribute('aria-labelledby');
      const title = dialog.locator(`[id="${titleId}"]`);
      const actionName = typeof entry.action === 'string' ? entry.action : entry.action[size];
      const action = dialog.getByRole('button', { name: actionName, exact: true });
      for (const [what, element] of [
        ['title', title],
        [`main action "${actionName}"`, action],
        ...(entry.alsoInView?.(dialog, size) ?? []),
      ]) {
        if ((await element.count()) !== 1) {
          found.push(`${where}: no single ${what}`);
          continue;
        }
        for (const problem of await outOfView(element)) found.push(`${where}: ${what} ${problem}`);
      }
      for (const move of layoutMoves(before, await pageLayout(page, landmark), landmark)) found.push(`${where}: ${move}`);
      await page.screenshot({ path: path.join(SHOTS, `${entry.name}-${size}.png`) });
      await (entry.close ?? escape)(dialog, size);
      await dialog.waitFor({ state: 'detached' });
    }
    await page.setViewportSize(SIZES.till);
    return found;
  };

  const checkAll = async (entries) => {
    const found = [];
    for (const entry of entries) {
      await entry.setup?.(page);
      found.push(...(await check(entry)));
      await entry.teardown?.(page);
    }
    return found;
  };

  it('fits the dialogs of the shift screen, before and after the shift opens', async () => {
    await goInside(page, '/shift');
    await page.getByText('Смена не открыта').waitFor();
    const found = await checkAll(CLOSED_SHIFT);
    await openShift(page, '300000');
    await goInside(page, '/shift');
    await page.getByRole('button', { name: 'Внесение наличных' }).waitFor();
    found.push(...(await checkAll(OPEN_SHIFT)));
    assert.deepEqual(found, []);
  });

  it('fits the dialogs of the sales screen', async () => {
    await goInside(page, '/sales');
    const tiles = page.locator('button.product-tile:not([disabled])');
    await tiles.first().waitFor();
    // One receipt waits among the parked ones, and the open one has two lines.
    await tiles.nth(2).click();
    await page.getByRole('button', { name: 'Отложить' }).click();
    await toastWith(page, 'Чек отложен');
    for (const index of [0, 1]) await tiles.nth(index).click();
    await page.locator('.receipt-line').nth(1).waitFor();
    assert.deepEqual(await checkAll(SALES), []);
  });

  it('fits the PIN screen and its dialog, and the administrator approval of a cashier', async () => {
    const found = [];
    await page.getByRole('button', { name: 'Открыть меню' }).first().click();
    await page.getByTestId('switch-employee').click();
    const pinCard = page.getByRole('region', { name: 'Введите PIN-код' });
    await pinCard.waitFor();
    for (const [size, viewport] of Object.entries(SIZES)) {
      await page.setViewportSize(viewport);
      await animationsDone(page);
      for (const [what, element] of [
        ['title', pinCard.getByRole('heading', { name: 'Введите PIN-код' })],
        ['keypad', pinCard.getByRole('group', { name: 'PIN-код' })],
      ]) {
        for (const problem of await outOfView(element)) found.push(`pin screen at ${size}: ${what} ${problem}`);
      }
      await page.screenshot({ path: path.join(SHOTS, `pin-screen-${size}.png`) });
    }
    found.push(...(await checkAll(LOCKED)));

    await typePin(page, shop.byRole('cashier').pin);
    await page.getByTestId('shell-place').waitFor();
    const collapse = page.getByRole('button', { name: 'Свернуть меню' });
    if (await collapse.isVisible()) await collapse.click();
    await goInside(page, '/sales');
    await page.locator('button.product-tile:not([disabled])').first().click();
    await page.locator('.receipt-line').first().waitFor();
    found.push(
      ...(await check({
        name: 'approval',
        title: 'Подтверждение администратора',
        action: 'Подтвердить',
        part: 'receipt',
        opener: (pageNow) => pageNow.getByRole('button', { name: /^Удалить / }).first(),
        close: closeWith('Отмена'),
      })),
    );
    assert.deepEqual(found, []);
  });

  it('fits the seller picker of the quick workflow', async () => {
    // The quick workflow is a setting of the device, read when the page starts; it exists only on
    // a screen the size of the till.
    await page.evaluate(() => {
      const stored = JSON.parse(localStorage.getItem('gardenbook-settings') ?? '{"version": 13, "state": {}}');
      stored.state.operationMode = 'quick';
      localStorage.setItem('gardenbook-settings', JSON.stringify(stored));
    });
    await page.reload({ waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Введите PIN-код' }).waitFor();
    await typePin(page, shop.byRole('owner').pin);
    const dialog = page.getByRole('dialog', { name: 'Выберите продавца' });
    await page.getByTestId('shell-place').or(dialog).first().waitFor({ state: 'attached' });
    await goInside(page, '/sales');
    await dialog.waitFor();
    await animationsDone(page);
    const found = [];
    for (const [what, element] of [
      ['title', dialog.getByRole('heading', { name: 'Выберите продавца' })],
      ['main action "Позже"', dialog.getByRole('button', { name: 'Позже' })],
      ['first seller', dialog.getByRole('list', { name: 'Продавцы' }).getByRole('button').first()],
    ]) {
      for (const problem of await outOfView(element)) found.push(`seller picker at till: ${what} ${problem}`);
    }
    await page.screenshot({ path: path.join(SHOTS, 'seller-picker-till.png') });
    assert.deepEqual(found, []);
  });
});
