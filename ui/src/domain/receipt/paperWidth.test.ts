import { describe, expect, it } from 'vitest';
import { buildReceiptHtml } from './buildReceiptHtml';
import { salePrintWidthMm } from './paperWidth';
import { receiptPreviewInput } from './preview';
import { receiptCss } from './receiptCss';
import { normalizeReceiptSettings } from './settings';

describe('receipt widths', () => {
  it.each([
    [100, 58, 100],
    [80, 58, 80],
    [undefined, 80, 80],
    [40, 80, 80],
    [130, 200, 58],
    [null, null, 58],
  ])('device %s mm and branch %s mm lay out at %s mm', (device, branch, expected) => {
    expect(salePrintWidthMm(device, branch)).toBe(expected);
  });

  it.each([
    [58, '48mm', '11px', '1.2mm'],
    [80, '72mm', '12px', '1.5mm'],
    [100, '72mm', '12px', '1.5mm'],
  ])('%s mm paper: page %s, text %s, sides %s', (paper, page, text, sides) => {
    const css = receiptCss({ paperWidthMm: paper, boldText: false });
    expect(css).toContain(`html, body { margin: 0; padding: 0; width: ${page};`);
    expect(css).toContain(`font-size: ${text}; font-weight: 400;`);
    expect(css).toContain(`padding: 2mm ${sides};`);
  });

  it('bold printing thickens the base and the strong text', () => {
    const css = receiptCss({ fontId: 'times', paperWidthMm: 58, boldText: true });
    expect(css).toContain('font-family: "Times New Roman", Times, serif;');
    expect(css).toContain('font-weight: 800;');
    expect(css).toMatch(/\.receipt-heading \{[^}]*font-weight: 900;/);
  });

  it('a till printing on 100 mm paper lays out a 58 mm branch receipt at 72 mm', () => {
    const settings = normalizeReceiptSettings({ paperWidthMm: 58, boldText: true });
    const html = buildReceiptHtml({ ...receiptPreviewInput(settings), paperWidthMm: salePrintWidthMm(100, 58) });
    expect(html).toContain('width: 72mm;');
    expect(html).toContain('<main class="receipt bold-all">');
  });

  it('the preview names the sample places in the receipt language', () => {
    const settings = normalizeReceiptSettings({ receiptLanguage: 'ru' });
    const html = buildReceiptHtml(receiptPreviewInput(settings, { cashier: 'Анна' }));
    expect(html).toContain('<title>Чек #1002</title>');
    expect(html).toMatch(/Филиал:<\/span><span class="value">Филиал</);
    expect(html).toMatch(/Кассир:<\/span><span class="value">Анна</);
  });
});
