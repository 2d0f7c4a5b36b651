// UI half of the selling benchmark: with 2 000 products in the catalog, the time from a tap on a
// product tile to the receipt total showing the new figure, over 200 taps in Chromium. The
// catalog pages are answered in the page from a generated list; sign-in and everything else go
// to the real backend. Prints one JSON line: median and p95 of the DOM update (the target,
// p95 < 16 ms) and, for reference, of the next painted frame.
import { startBackend, launchBrowser } from '../../e2e/lib/browser.mjs';
import { parseDemoShop } from '../../e2e/lib/demo-shop.mjs';
import { goInside } from '../../e2e/lib/selling-page.mjs';
import { signInTill } from '../../e2e/lib/till-page.mjs';

const PRODUCTS = 2000;
const TAPS = Number(process.env.TAPS ?? 200);
const WARMUP = Number(process.env.WARMUP ?? 20);

function product(index) {
  const names = ['Роза', 'Тюльпан', 'Хризантема', 'Эустома', 'Гвоздика', 'Пион', 'Лилия', 'Гербера'];
  return {
    id: 100000 + index,
    name: `${names[index % names.length]} ${String(index).padStart(4, '0')}`,
    sku: String(30000 + index),
    category: 'Цветы',
    price: 5000 + (index % 40) * 1000,
    cost: 3000,
    stock: 100000,
    availableForSource: 100000,
    unit: 'шт.',
  };
}

const catalog = Array.from({ length: PRODUCTS }, (_, index) => product(index));

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const backend = await startBackend({ extraArgs: ['--seed', 'demo'] });
const browser = await launchBrowser();
try {
  const shop = parseDemoShop(backend.lines());
  const owner = shop.byRole('owner');
  const page = await browser.context.newPage();
  page.on('crash', () => console.error('page crashed'));
  page.on('pageerror', (error) => console.error('page error: ' + error.message));
  await page.setViewportSize({ width: 1280, height: 800 });
  // A background tab gets no animation frames; the measurement needs them.
  await page.bringToFront();
  await page.route(/\/api\/products\?/, (route) => {
    const url = new URL(route.request().url());
    const offset = Number(url.searchParams.get('offset') ?? 0);
    const limit = Number(url.searchParams.get('limit') ?? 200);
    route.fulfill({ contentType: 'application/json', body: JSON.stringify({ products: catalog.slice(offset, offset + limit), total: PRODUCTS, limit, offset }) });
  });
  await signInTill(page, backend.url, owner, shop);
  await goInside(page, '/sales');
  await page.locator('button.product-tile').first().waitFor();

  const loaded = await page.evaluate(() => document.querySelectorAll('button.product-tile').length);
  const samples = await page.evaluate(
    async ({ taps, warmup }) => {
      const tiles = [...document.querySelectorAll('button.product-tile:not([disabled])')].slice(0, 60);
      const total = () => document.querySelector('[data-testid="receipt-total"]');
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
      const dom = [];
      const painted = [];
      for (let tap = 0; tap < taps + warmup; tap += 1) {
        await frame();
        const before = total().textContent;
        const changed = new Promise((resolve, reject) => {
          const observer = new MutationObserver(() => {
            if (total().textContent !== before) {
              observer.disconnect();
              resolve(performance.now());
            }
          });
          observer.observe(document.querySelector('.receipt'), { subtree: true, childList: true, characterData: true });
          // A tap that changes nothing must end the run, not hang it.
          setTimeout(() => reject(new Error(`tap ${tap} left the total at ${before}`)), 2000);
        });
        const start = performance.now();
        tiles[tap % tiles.length].click();
        const shown = await changed;
        const paintedAt = await frame();
        if (tap >= warmup) {
          dom.push(shown - start);
          painted.push(paintedAt - start);
        }
      }
      return { dom, painted };
    },
    { taps: TAPS, warmup: WARMUP },
  );
  const dom = [...samples.dom].sort((a, b) => a - b);
  const painted = [...samples.painted].sort((a, b) => a - b);
  const round = (value) => Math.round(value * 100) / 100;
  console.log(
    JSON.stringify({
      products: PRODUCTS,
      tilesOnPage: loaded,
      taps: dom.length,
      domMedianMs: round(percentile(dom, 50)),
      domP95Ms: round(percentile(dom, 95)),
      frameMedianMs: round(percentile(painted, 50)),
      frameP95Ms: round(percentile(painted, 95)),
    }),
  );
} finally {
  await browser.close();
  await backend.stop();
}
