// Control events from the open receipt, in Chromium against the real backend with the demo
// flower shop: a line deleted and a receipt cleared before a sale each reach the backend once,
// with what left the receipt and the keys that make a repeat count once.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { runSql } from '../lib/backend-database.mjs';
import { useBackendAndBrowser } from '../lib/browser.mjs';
import { openTillAsOwner, sumOf } from '../lib/selling-page.mjs';
import { toastWith } from '../lib/sign-in-page.mjs';

const TILL = { width: 1280, height: 800 };

describe('control events of the open receipt', { timeout: 300_000 }, () => {
  const env = useBackendAndBrowser({ before, after }, { extraArgs: ['--seed', 'demo'] });
  let page;
  const problems = [];

  const tile = (index) => page.locator('button.product-tile:not([disabled])').nth(index);
  // What the backend kept, oldest first; the reports are sent without waiting, so poll a while.
  const recorded = async (count) => {
    for (let attempt = 0; attempt < 50; attempt += 1) {
      const rows = runSql(env.backend.dataDir, "SELECT event_type || '|' || details FROM control_events ORDER BY id;");
      const events = rows === '' ? [] : rows.split('\n').map((row) => ({ type: row.slice(0, row.indexOf('|')), details: JSON.parse(row.slice(row.indexOf('|') + 1)) }));
      if (events.length >= count) return events;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`fewer than ${count} control events reached the backend`);
  };

  before(async () => {
    ({ page } = await openTillAsOwner(env, TILL, problems));
    await tile(0).waitFor();
  });

  after(() => {
    assert.deepEqual(problems, []);
  });

  it('reports a deleted line and then the cleared receipt', async () => {
    for (const index of [0, 1, 2]) await tile(index).click();
    const names = await page.locator('.receipt-line__name').allInnerTexts();
    assert.equal(names.length, 3);
    const doomed = names[0];
    const doomedTotal = sumOf(await page.locator('.receipt-line').filter({ hasText: doomed }).locator('.receipt-line__total').innerText());

    await page.getByRole('button', { name: `Удалить ${doomed}`, exact: true }).click();
    await toastWith(page, 'Позиция удалена');
    const [deleted] = await recorded(1);
    assert.equal(deleted.type, 'receipt_item_deleted');
    assert.equal(deleted.details.productName, doomed);
    assert.equal(deleted.details.quantity, 1);
    assert.equal(deleted.details.amount, doomedTotal);
    assert.equal(deleted.details.note, 'Позиция удалена кассиром из открытого чека');
    assert.match(deleted.details.idempotencyKey, /^receipt:Чек 1:item:product-\d+-\d+-\w+:deleted:\d{13}$/);

    const total = sumOf(await page.getByTestId('receipt-total').innerText());
    await page.getByRole('button', { name: 'Очистить чек' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Очистить' }).click();
    const [, cleared] = await recorded(2);
    assert.equal(cleared.type, 'receipt_cleared');
    assert.equal(cleared.details.amount, total);
    assert.equal(cleared.details.note, 'Чек очищен до продажи · удалено позиций: 2');
    assert.match(cleared.details.idempotencyKey, /^receipt:Чек 1:cleared:\d{13}$/);
  });
});
