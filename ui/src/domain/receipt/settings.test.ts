import { describe, expect, it } from 'vitest';
import { DEFAULT_BLOCK_ORDER, defaultReceiptSettings, normalizeReceiptSettings, type ReceiptSettings } from './settings';

describe('receipt settings from the backend', () => {
  it('fills a minimal record with the defaults', () => {
    const settings = normalizeReceiptSettings({ branchId: 7, organizationName: 'Liliya' });
    expect(settings).toMatchObject({
      id: null,
      branchId: '7',
      organizationName: 'Liliya',
      showLogo: false,
      showCustomQr: false,
      showTopText: true,
      showBottomText: true,
      boldText: false,
      paperWidthMm: 58,
      blockOrder: DEFAULT_BLOCK_ORDER,
      hiddenBlocks: [],
      templateRows: [],
      receiptLanguage: 'uz',
      updatedAt: null,
    });
    expect(settings.logoLayout.widthMm).toBe(34);
    expect(settings.logoLayout.heightMm).toBeCloseTo(18.06, 2);
    expect(settings.qrLayout).toEqual({ widthMm: 26, heightMm: 26, offsetX: 0, offsetY: 0, fit: 'contain' });
  });

  it.each<[string, Record<string, unknown>, Partial<ReceiptSettings>]>([
    ['80 mm paper', { paperWidthMm: 80 }, { paperWidthMm: 80 }],
    ['80 mm paper as text', { paperWidthMm: '80' }, { paperWidthMm: 80 }],
    ['any other width', { paperWidthMm: 100 }, { paperWidthMm: 58 }],
    ['an unknown language', { receiptLanguage: 'kk' }, { receiptLanguage: 'uz' }],
    ['Cyrillic Uzbek', { receiptLanguage: 'uzc' }, { receiptLanguage: 'uzc' }],
    ['switched-off texts', { showTopText: false, showBottomText: 0 }, { showTopText: false, showBottomText: true }],
    ['an empty block order', { blockOrder: [] }, { blockOrder: [...DEFAULT_BLOCK_ORDER] }],
    ['a block order of its own', { blockOrder: ['items', 7, 'totals'] }, { blockOrder: ['items', 'totals'] }],
    ['template rows that are not a list', { templateRows: { type: 'text' } }, { templateRows: [] }],
    [
      'legacy logo sizes, clamped',
      { logoLayout: { widthPercent: 200, heightPx: 10, offsetX: 12, offsetY: -3, fit: 'cover' } },
      { logoLayout: { widthMm: 54, heightMm: 8, offsetX: 2, offsetY: -0.5, fit: 'cover' } },
    ],
    [
      'a logo fit that is no CSS fit',
      { logoLayout: { widthMm: 30, heightMm: 20, fit: 'contain;background:red' } },
      { logoLayout: { widthMm: 30, heightMm: 20, offsetX: 0, offsetY: 0, fit: 'contain' } },
    ],
    [
      'a QR that is always contained and square by default',
      { qrLayout: { widthMm: 60, fit: 'fill' } },
      { qrLayout: { widthMm: 45, heightMm: 45, offsetX: 0, offsetY: 0, fit: 'contain' } },
    ],
  ])('%s', (_case, stored, expected) => {
    expect(normalizeReceiptSettings(stored)).toMatchObject(expected);
  });

  it('keeps template rows it knows, with their defaults', () => {
    const { templateRows } = normalizeReceiptSettings({
      templateRows: [
        { type: 'text', text: 'Salom' },
        { type: 'barcode' },
        { type: 'field', source: 'cashier', visible: false, size: 'huge', align: 'right', bold: true, label: 'Sotuvchi' },
        { type: 'field', source: 'website' },
        null,
      ],
    });
    expect(templateRows).toEqual([
      { type: 'text', visible: true, size: 'normal', align: 'left', bold: false, text: 'Salom', source: null, label: '' },
      { type: 'field', visible: false, size: 'normal', align: 'right', bold: true, text: '', source: 'cashier', label: 'Sotuvchi' },
      { type: 'field', visible: true, size: 'normal', align: 'left', bold: false, text: '', source: null, label: '' },
    ]);
  });

  it('built-in defaults print as Verbix on 58 mm paper', () => {
    expect(defaultReceiptSettings()).toMatchObject({
      organizationName: 'Verbix',
      paperWidthMm: 58,
      receiptLanguage: 'uz',
      logoLayout: { widthMm: 34, heightMm: 18, offsetX: 0, offsetY: 0, fit: 'contain' },
      qrLayout: { widthMm: 26, heightMm: 26, offsetX: 0, offsetY: 0, fit: 'contain' },
    });
  });

  it('a record that is not an object gives the defaults', () => {
    expect(normalizeReceiptSettings(null)).toEqual(normalizeReceiptSettings({}));
  });
});
