// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { buildReceiptHtml } from './buildReceiptHtml';
import type { ReceiptInput } from './receiptContext';
import type { ReceiptSale } from './receiptSale';
import { normalizeReceiptSettings } from './settings';

// The receipt read back as a cashier would: one text per row, item line, rule, heading or
// picture, in print order.
function printed(html: string): string[] {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const parts = doc.querySelectorAll(
    'main h1, main p, main hr, main img, .receipt-row, .receipt-item, .receipt-items-head, .receipt-precheck-label',
  );
  return Array.from(parts).map((part) => {
    if (part instanceof HTMLHRElement) return part.classList.contains('dashed') ? '- - -' : '---';
    if (part instanceof HTMLImageElement) return 'picture ' + part.getAttribute('src');
    if (part.matches('.receipt-item, .receipt-items-head')) {
      return Array.from(part.children, (child) => child.textContent).join(' | ');
    }
    if (part.matches('.receipt-row')) {
      return Array.from(part.children, (child) => child.textContent).join(' ');
    }
    return part.textContent ?? '';
  });
}

const sale: ReceiptSale = {
  id: 'sale-1002',
  number: '1002',
  items: [
    { name: 'Atirgul', qty: 3, price: 40000, discount: 10000 },
    { name: '', qty: 0.25, price: 10000, discount: 0 },
  ],
  total: 112500,
  discount: 0,
  deliveryAmount: 0,
  currency: 'UZS',
  payments: [{ method: 'cash', amount: 120000, currency: 'UZS' }],
  cashierId: '7',
  storeId: '1',
  registerId: '2',
  shiftId: null,
  createdAt: '',
};

function build(settings: Record<string, unknown>, extra: Partial<ReceiptInput> = {}): string[] {
  return printed(
    buildReceiptHtml({
      settings: normalizeReceiptSettings(settings),
      sale,
      store: { name: 'Chilonzor' },
      register: { name: 'Kassa 1' },
      cashierName: 'Dilnoza',
      ...extra,
    }),
  );
}

describe('receipt document', () => {
  it('prints the default blocks in order', () => {
    expect(
      build({ organizationName: 'Liliya', address: 'Toshkent', stir: '305', phone: '+998', bottomText: 'Rahmat' }),
    ).toEqual([
      'Liliya',
      'Toshkent',
      'STIR: 305',
      'Tel: +998',
      '---',
      'Chek: #1002',
      'Filial: Chilonzor',
      'Kassa: Kassa 1',
      'Kassir: Dilnoza',
      '---',
      'XIZMAT / MAHSULOT | SONI | SUMMA',
      '- - -',
      "Atirgul | x3 | 110 000 so'm",
      "Mahsulot | x0,25 | 2 500 so'm",
      '---',
      "Jami 112 500 so'm",
      "Naqd 120 000 so'm",
      "Qabul qilindi 120 000 so'm",
      "Qaytim 7 500 so'm",
      '---',
      'Rahmat',
    ]);
  });

  it.each([
    ['ru', ['Чек: #1002', "Итого 112 500 сум", 'Наличные 120 000 сум', 'Сдача 7 500 сум']],
    ['en', ['Receipt: #1002', 'Total 112 500 UZS', 'Cash 120 000 UZS', 'Change 7 500 UZS']],
    // Cyrillic Uzbek: transliterated captions, the sum's Russian name.
    ['uzc', ['Чек: #1002', 'Жами 112 500 сум', 'Нақд 120 000 сум', 'Қайтим 7 500 сум']],
  ])('speaks %s', (receiptLanguage, expected) => {
    const lines = build({ receiptLanguage });
    for (const line of expected) expect(lines).toContain(line);
  });

  it('uzc keeps the taxpayer caption and the payment brands', () => {
    const lines = build(
      { receiptLanguage: 'uzc', stir: '305' },
      { sale: { ...sale, payments: [{ method: 'click', amount: 60000 }, { method: 'transfer', amount: 52500 }] } },
    );
    expect(lines).toEqual(
      expect.arrayContaining(['STIR: 305', 'Кассир: Dilnoza', 'Click 60 000 сум', 'Ўтказма 52 500 сум', 'ХИЗМАТ / МАҲСУЛОТ | СОНИ | СУММА']),
    );
  });

  it('an offline sale prints the number from its id', () => {
    const html = buildReceiptHtml({
      settings: normalizeReceiptSettings({}),
      sale: { ...sale, number: 'local-12', id: 'local-sale-000123-9f2c' },
    });
    expect(printed(html)).toContain('Chek: #123');
    expect(html).toContain('<title>Chek #123</title>');
  });

  it('a pre-check has no number and no payments, and ends with its label', () => {
    const html = buildReceiptHtml({ settings: normalizeReceiptSettings({ receiptLanguage: 'ru' }), sale, precheck: true });
    const lines = printed(html);
    expect(lines.some((line) => line.startsWith('Чек:'))).toBe(false);
    expect(lines.some((line) => /^(Наличные|Получено|Сдача)/.test(line))).toBe(false);
    expect(lines.at(-2)).toBe('Итого 112 500 сум');
    expect(lines.at(-1)).toBe('Пре чек');
    expect(html).toContain('<title>Пре чек</title>');
  });

  it.each([
    ['only a text row', [{ type: 'text', text: '  Xush kelibsiz  ' }], ['Xush kelibsiz', '---', 'Chek: #1002']],
    [
      'a date field row standing in for the receipt info',
      [{ type: 'field', source: 'receiptNumber', align: 'center', size: 'large' }, { type: 'field', source: 'register', label: 'x' }],
      ['Chek: #1002', 'Kassa: Kassa 1', 'Kassir: Dilnoza'],
    ],
    [
      'an invisible field row, which covers nothing',
      [{ type: 'field', source: 'cashier', visible: false }],
      ['---', 'Chek: #1002', 'Filial: Chilonzor', 'Kassa: Kassa 1', 'Kassir: Dilnoza'],
    ],
  ])('template with %s still prints info, cashier, items, totals and payment', (_case, templateRows, start) => {
    const lines = build({ templateRows });
    expect(lines.slice(0, start.length)).toEqual(start);
    expect(lines).toEqual(
      expect.arrayContaining(['Kassir: Dilnoza', "Atirgul | x3 | 110 000 so'm", "Jami 112 500 so'm", "Qaytim 7 500 so'm"]),
    );
  });

  it('template rows carry their size, alignment and weight', () => {
    const html = buildReceiptHtml({
      settings: normalizeReceiptSettings({
        templateRows: [
          { type: 'field', source: 'organizationName', size: 'large', align: 'center', bold: true },
          { type: 'divider', size: 'small' },
          { type: 'field', source: 'phone', label: 'Aloqa' },
          { type: 'field', source: 'stir' },
          { type: 'text', text: '   ' },
        ],
        organizationName: 'Liliya',
        phone: '+998',
        hiddenFields: ['stir'],
        stir: '305',
      }),
      sale,
    });
    expect(html).toContain('<div class="template-row large center bold"><p class="template-field">Liliya</p></div>');
    expect(html).toContain('<div class="template-row small left"><hr class="receipt-rule"></div>');
    expect(printed(html)).toContain('Tel: +998');
    expect(html).not.toContain('305');
  });

  const qrUrl = 'data:image/svg+xml;charset=utf-8,%3Csvg%3E';
  it.each([
    ['switched on', { showCustomQr: true, qrUrl }, true],
    ['switched off', { showCustomQr: false, qrUrl }, false],
    ['without a picture', { showCustomQr: true, qrUrl: '  ' }, false],
    ['hidden as a block', { showCustomQr: true, qrUrl, hiddenBlocks: ['qr'] }, false],
    [
      'on a template whose first QR row is hidden',
      { showCustomQr: true, qrUrl, templateRows: [{ type: 'qr', visible: false }, { type: 'qr' }] },
      false,
    ],
    ['on a template with a visible QR row', { showCustomQr: true, qrUrl, templateRows: [{ type: 'qr' }] }, true],
  ])('the shop QR %s', (_case, settings, shown) => {
    expect(build(settings).includes('picture ' + qrUrl)).toBe(shown);
  });

  it('pictures take their box in millimetres and their offsets', () => {
    const html = buildReceiptHtml({
      settings: normalizeReceiptSettings({
        showLogo: true,
        logoUrl: '/uploads/logo.png',
        logoLayout: { widthMm: 40, heightMm: 20, offsetX: 6, fit: 'cover' },
      }),
      sale,
    });
    expect(html).toContain(
      '<div class="receipt-logo"><img src="/uploads/logo.png" alt="" ' +
        'style="width:40mm;height:20mm;object-fit:cover;position:relative;left:1mm;top:0mm"></div>',
    );
  });

  it('escapes every text it prints', () => {
    const html = buildReceiptHtml({
      settings: normalizeReceiptSettings({ organizationName: '<b>"Liliya" & Co</b>', topText: 'a\nb<script>' }),
      sale: { ...sale, items: [{ name: '<img src=x onerror=alert(1)>', qty: 1, price: 1 }] },
    });
    expect(html).toContain('<h1 class="receipt-heading">&lt;b&gt;&quot;Liliya&quot; &amp; Co&lt;/b&gt;</h1>');
    expect(html).toContain('a<br>b&lt;script&gt;');
    expect(html).not.toContain('<img src=x');
  });

  it.each([
    ['a discount and a delivery', { discount: 5000, deliveryAmount: 20000, total: 127500 }, ["Chegirma -5 000 so'm", "Yetkazib berish 20 000 so'm", "Jami 127 500 so'm"]],
    ['an unknown payment method', { payments: [{ method: 'uzum', amount: 112500 }] }, ["uzum 112 500 so'm", "Qaytim 0 so'm"]],
    ['no payments', { payments: [] }, ["Qabul qilindi 0 so'm", "Qaytim 0 so'm"]],
    ['a shift', { shiftId: '31' }, ['Smena: 31']],
  ])('prints %s', (_case, change, expected) => {
    expect(build({}, { sale: { ...sale, ...change } })).toEqual(expect.arrayContaining(expected));
  });

  it('prints the customer with the first address that is filled in', () => {
    const lines = build({}, { customer: { name: 'Aziza', phone: '', addresses: [' ', 'Yunusobod 4'], address: 'Chilonzor 9' } });
    expect(lines).toEqual(expect.arrayContaining(['Mijoz: Aziza', 'Manzil: Yunusobod 4']));
    expect(lines.some((line) => line.startsWith('Tel:'))).toBe(false);
    expect(build({}, { customer: { name: ' ', addresses: [] } }).some((line) => line.startsWith('Mijoz'))).toBe(false);
  });

  it('in several currencies prints each total and the change in the last cash currency', () => {
    const lines = build(
      { receiptLanguage: 'ru' },
      {
        currencyConfig: { multiCurrencyEnabled: true, rates: { UZS: 1, USD: 12500, RUB: 140 } },
        sale: {
          ...sale,
          items: [
            { name: 'Роза', qty: 2, price: 50000, currency: 'USD', exchangeRate: 12500, totalCurrency: 8 },
            { name: 'Лента', qty: 1, price: 12500 },
          ],
          total: 112500,
          payments: [
            { method: 'card', amount: 12500, currency: 'UZS', amountBase: 12500 },
            { method: 'cash', amount: 10, currency: 'USD', exchangeRate: 12500, amountBase: 125000 },
          ],
        },
      },
    );
    expect(lines).toEqual(
      expect.arrayContaining([
        'Роза | x2 | $8',
        'Лента | x1 | 12 500 сум',
        'Итого $8 · 12 500 сум',
        'Получено 12 500 сум · $10',
        'Сдача $2',
      ]),
    );
  });
});
