// A sale's receipt on the desktop till, from the sale's answer in hand to the last byte at a
// network printer on loopback: build the 40-line receipt, draw it in the real host's page, send
// the raster through the host. Beside it, renderHtmlToPixels alone on the same receipt.
// Median of 20 runs each, after one warm-up. Target: under 400 ms end to end.
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {desktopSession} from '../../e2e/lib/desktop.mjs';
import {loopbackPrinter} from '../../e2e/lib/escpos-printer.mjs';
import {bundlePageScript} from '../../e2e/lib/page-bundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const RUNS = Number(process.env.RUNS ?? 20);
const TARGET_MS = 400;

const sale = {
  id: 'sale-1002', number: '1002', currency: 'UZS', discount: 0, deliveryAmount: 0,
  items: Array.from({length: 40}, (_, i) => ({name: `Atirgul qizil, 60 sm № ${i + 1}`, qty: 1 + (i % 3), price: 12000 + i * 500, discount: 0})),
  payments: [{method: 'cash', amount: 2_000_000, currency: 'UZS'}],
  cashierId: '7', storeId: '1', registerId: '2', createdAt: '2026-03-08T10:15:00+05:00',
};
sale.total = sale.items.reduce((sum, item) => sum + item.qty * item.price, 0);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const d = await desktopSession();
const printer = await loopbackPrinter();
try {
  await d.session.script(await bundlePageScript(path.resolve(here, '..', '..', 'e2e', 'desktop', 'print', 'page-entry.js')));
  const measure = (what) => d.session.asyncScript(`
    const p = window.__verbixPrint;
    const [sale, port, what] = arguments;
    const t0 = performance.now();
    const settings = p.normalizeReceiptSettings({organizationName: 'Liliya gullari', paperWidthMm: 80});
    const html = p.buildReceiptHtml({settings, sale, cashierName: 'Dilnoza', paperWidthMm: 80});
    const work = what === 'print'
      ? p.adapter.printReceiptHtml(html, {widthMm: 80, host: '127.0.0.1', port})
      : p.renderHtmlToPixels(html, 576, 272);
    work.then(() => done({ms: performance.now() - t0}), (e) => done({error: e.message}));`, [sale, printer.port, what]);

  const results = {};
  for (const what of ['print', 'render']) {
    const times = [];
    for (let i = 0; i <= RUNS; i++) {
      const answer = await measure(what);
      if (answer.error) throw new Error(answer.error);
      if (what === 'print') await printer.nextJob();
      if (i > 0) times.push(answer.ms);
    }
    results[what] = median(times);
  }
  console.log(`receipt 40 lines, 80 mm: sale to printer median ${results.print.toFixed(1)} ms ` +
              `(target < ${TARGET_MS} ms), renderHtmlToPixels alone median ${results.render.toFixed(1)} ms, ${RUNS} runs`);
  process.exitCode = results.print < TARGET_MS ? 0 : 1;
} finally {
  await printer.close();
  await d.dispose();
}
