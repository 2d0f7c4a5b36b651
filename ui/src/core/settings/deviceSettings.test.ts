import { describe, expect, it } from 'vitest';
import { loadSettings, resolvePaperWidth, SETTINGS_VERSION } from './deviceSettings';

const PROD = 'https://pos.example.uz/api';
const rules = { productionBase: PROD, retiredHosts: ['*.old-hosting.example'] };

describe('loading the stored record', () => {
  it.each([
    ['unknown language', { language: 'kk' }, 'language', 'ru'],
    ['Uzbek Cyrillic stays', { language: 'uzc' }, 'language', 'uzc'],
    ['loopback base dropped on load', { apiBaseUrl: 'http://localhost:5173' }, 'apiBaseUrl', PROD],
    ['retired base dropped', { apiBaseUrl: 'https://x.old-hosting.example/api' }, 'apiBaseUrl', PROD],
    ['remote base normalised', { apiBaseUrl: 'https://shop.example/shop/' }, 'apiBaseUrl', 'https://shop.example/shop/api'],
    ['mock mode forced back', { apiMode: 'mock' }, 'apiMode', 'real'],
    ['odd button size', { buttonSize: 'huge' }, 'buttonSize', 'large'],
    ['normal button size', { buttonSize: 'normal' }, 'buttonSize', 'normal'],
    ['odd appearance', { appearance: 'neon' }, 'appearance', 'standard'],
    ['unknown font', { receiptFontFamily: 'comic' }, 'receiptFontFamily', 'arial'],
    ['quick mode kept', { operationMode: 'quick' }, 'operationMode', 'quick'],
    ['mistyped boolean', { showHints: 'yes' }, 'showHints', true],
    ['mistyped width', { receiptPrinterWidthMm: 'wide' }, 'receiptPrinterWidthMm', 58],
  ])('%s', (_name, stored, field, expected) => {
    const settings = loadSettings(stored, SETTINGS_VERSION, rules);
    expect(settings[field as keyof typeof settings]).toBe(expected);
  });

  it.each([null, 'text', 42, []])('falls back to the defaults for %j', (stored) => {
    const settings = loadSettings(stored, SETTINGS_VERSION, rules);
    expect(settings.apiBaseUrl).toBe(PROD);
    expect(settings.receiptPrinterWidthMm).toBe(58);
  });
});

describe('migrations from older versions', () => {
  it.each([
    ['v10 width 80 becomes explicit', 10, { receiptPrinterWidthMm: 80 }, { receiptPrinterWidthExplicit: true, receiptPrinterWidthMm: 80 }],
    ['v10 width 58 stays implicit', 10, { receiptPrinterWidthMm: 58 }, { receiptPrinterWidthExplicit: false }],
    ['v11 keeps the stored flag', 11, { receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: false }, { receiptPrinterWidthExplicit: false }],
    ['widths and copies stored as text', 9, { receiptPrinterWidthMm: '80', receiptPrinterCopies: '2', labelPrinterCopies: 'x' }, { receiptPrinterWidthMm: 80, receiptPrinterCopies: 2, labelPrinterCopies: 1 }],
    ['quick mode before v13 becomes standard', 12, { operationMode: 'quick' }, { operationMode: 'standard' }],
    ['currency forced to UZS', 12, { currency: 'USD' }, { currency: 'UZS' }],
    ['missing booleans become true', 12, { receiptSilentPrint: undefined, allowFloristSales: false }, { receiptSilentPrint: true, allowFloristSales: false }],
    ['bad accent dropped', 12, { paletteAccent: 'red' }, { paletteAccent: '' }],
    ['v7 empty base replaced', 7, { apiBaseUrl: '' }, { apiBaseUrl: PROD }],
  ])('%s', (_name, version, stored, expected) => {
    expect(loadSettings(stored, version, rules)).toMatchObject(expected);
  });
});

describe('paper width', () => {
  it.each([
    ['explicit device width wins', { receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: true }, null, 58, 80],
    ['implicit: branch wins', { receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: false }, null, 58, 58],
    ['implicit: profile before device', { receiptPrinterWidthMm: 80, receiptPrinterWidthExplicit: false }, 100, null, 100],
    ['unknown widths count as absent', { receiptPrinterWidthMm: 76, receiptPrinterWidthExplicit: true }, 57, null, 58],
  ])('%s', (_name, settings, profile, branch, expected) => {
    expect(resolvePaperWidth(settings, profile, branch)).toBe(expected);
  });
});
