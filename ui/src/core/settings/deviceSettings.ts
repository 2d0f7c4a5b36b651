import { numberOr } from '../../domain/shared/json';
import { isLoopbackBase, isRetiredHost, normalizeApiBase, type ApiBaseRules } from './apiBase';

export const SETTINGS_STORAGE_KEY = 'gardenbook-settings';
export const SETTINGS_VERSION = 13;

export type ApiMode = 'real' | 'mock';
export type ApiStatus = 'online' | 'offline' | 'mock';
export type Language = 'ru' | 'en' | 'uz' | 'uzc';

export const RECEIPT_FONT_IDS = [
  'arial',
  'montserrat',
  'tahoma',
  'verdana',
  'georgia',
  'times',
  'segoe',
  'roboto',
  'open-sans',
] as const;
export type ReceiptFontId = (typeof RECEIPT_FONT_IDS)[number];

export interface DeviceSettings {
  apiMode: ApiMode;
  apiBaseUrl: string;
  apiStatus: ApiStatus;
  theme: 'light' | 'dark';
  appearance: 'standard' | 'glass';
  paletteAccent: string;
  paletteText: string;
  paletteIcon: string;
  language: Language;
  currency: 'UZS';
  receiptPrinterName: string;
  receiptPrinterWidthMm: number;
  receiptPrinterWidthExplicit: boolean;
  receiptPrinterCopies: number;
  receiptSilentPrint: boolean;
  receiptPrintBackground: boolean;
  receiptFontFamily: ReceiptFontId;
  remotePrintTargetDeviceId: string;
  productDisplayMode: 'cards' | 'list';
  operationMode: 'standard' | 'quick';
  labelPrinterName: string;
  labelPrinterWidthMm: number;
  labelPrinterCopies: number;
  labelSilentPrint: boolean;
  labelPrintBackground: boolean;
  buttonSize: 'large' | 'normal';
  showHints: boolean;
  allowFloristSales: boolean;
}

export type PersistedSettings = Omit<DeviceSettings, 'apiStatus'>;

export function defaultSettings(productionBase: string): DeviceSettings {
  return {
    apiMode: 'real',
    apiBaseUrl: productionBase,
    apiStatus: 'online',
    theme: 'light',
    appearance: 'standard',
    paletteAccent: '',
    paletteText: '',
    paletteIcon: '',
    language: 'ru',
    currency: 'UZS',
    receiptPrinterName: '',
    receiptPrinterWidthMm: 58,
    receiptPrinterWidthExplicit: false,
    receiptPrinterCopies: 1,
    receiptSilentPrint: true,
    receiptPrintBackground: true,
    receiptFontFamily: 'arial',
    remotePrintTargetDeviceId: '',
    productDisplayMode: 'cards',
    operationMode: 'standard',
    labelPrinterName: '',
    labelPrinterWidthMm: 58,
    labelPrinterCopies: 1,
    labelSilentPrint: true,
    labelPrintBackground: true,
    buttonSize: 'large',
    showHints: true,
    allowFloristSales: true,
  };
}

type Stored = Record<string, unknown>;

const LANGUAGES: readonly Language[] = ['ru', 'en', 'uz', 'uzc'];
const ACCENT = /^#[0-9a-f]{6}$/i;

function sanitizeLanguage(value: unknown): Language {
  return LANGUAGES.includes(value as Language) ? (value as Language) : 'ru';
}

function sanitizeFont(value: unknown): ReceiptFontId {
  return RECEIPT_FONT_IDS.includes(value as ReceiptFontId) ? (value as ReceiptFontId) : 'arial';
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function bool(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

// A stored base is used only when it names a real remote backend; empty, retired and loopback
// values mean the production base (a till always talks to its shop's backend).
function loadedBase(value: unknown, rules: ApiBaseRules): string {
  const raw = text(value).trim();
  if (raw === '') {
    return rules.productionBase;
  }
  let host: string;
  try {
    host = new URL(raw).hostname;
  } catch {
    return rules.productionBase;
  }
  if (isRetiredHost(host, rules.retiredHosts) || isLoopbackBase(raw)) {
    return rules.productionBase;
  }
  return normalizeApiBase(raw, { ...rules, defaultLoopbackPort: true });
}

// Rebuilds a record written by an older version field by field.
export function migrateSettings(stored: Stored, version: number, rules: ApiBaseRules): Stored {
  const record: Stored = { ...stored };
  if (version < 8) {
    const base = text(record.apiBaseUrl).trim();
    let retired: boolean;
    try {
      retired = base !== '' && isRetiredHost(new URL(base).hostname, rules.retiredHosts);
    } catch {
      retired = false;
    }
    if (base === '' || retired) {
      record.apiBaseUrl = rules.productionBase;
    }
  }
  const width = numberOr(record.receiptPrinterWidthMm, 58);
  record.receiptPrinterWidthMm = width;
  record.receiptPrinterWidthExplicit = version >= 11 ? record.receiptPrinterWidthExplicit === true : width !== 58;
  record.operationMode = version >= 13 && record.operationMode === 'quick' ? 'quick' : 'standard';
  record.receiptPrinterCopies = numberOr(record.receiptPrinterCopies, 1);
  record.labelPrinterWidthMm = numberOr(record.labelPrinterWidthMm, 58);
  record.labelPrinterCopies = numberOr(record.labelPrinterCopies, 1);
  record.receiptFontFamily = sanitizeFont(record.receiptFontFamily);
  record.appearance = record.appearance === 'glass' ? 'glass' : 'standard';
  record.paletteAccent = ACCENT.test(text(record.paletteAccent)) ? record.paletteAccent : '';
  record.paletteText = text(record.paletteText);
  record.paletteIcon = text(record.paletteIcon);
  record.productDisplayMode = record.productDisplayMode === 'list' ? 'list' : 'cards';
  record.language = sanitizeLanguage(record.language);
  record.currency = 'UZS';
  for (const key of [
    'receiptSilentPrint',
    'receiptPrintBackground',
    'labelSilentPrint',
    'labelPrintBackground',
    'showHints',
    'allowFloristSales',
  ]) {
    record[key] = bool(record[key], true);
  }
  return record;
}

// The stored record merged over the defaults. Unreadable fields fall back one by one.
export function loadSettings(stored: unknown, version: number, rules: ApiBaseRules): DeviceSettings {
  const defaults = defaultSettings(rules.productionBase);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) {
    return defaults;
  }
  const record = version < SETTINGS_VERSION ? migrateSettings(stored as Stored, version, rules) : (stored as Stored);
  const merged: DeviceSettings = { ...defaults };
  const target = merged as unknown as Stored;
  for (const key of Object.keys(defaults) as Array<keyof DeviceSettings>) {
    const value = record[key];
    if (value !== undefined && value !== null && typeof value === typeof defaults[key]) {
      target[key] = value;
    }
  }
  merged.apiMode = 'real';
  merged.apiStatus = 'online';
  merged.apiBaseUrl = loadedBase(record.apiBaseUrl, rules);
  merged.language = sanitizeLanguage(record.language);
  merged.operationMode = record.operationMode === 'quick' ? 'quick' : 'standard';
  merged.buttonSize = record.buttonSize === 'normal' ? 'normal' : 'large';
  merged.appearance = record.appearance === 'glass' ? 'glass' : 'standard';
  merged.receiptFontFamily = sanitizeFont(record.receiptFontFamily);
  merged.currency = 'UZS';
  return merged;
}

export function persistedPart(settings: DeviceSettings): PersistedSettings {
  const { apiStatus: _status, ...rest } = settings;
  return rest;
}

// Paper width for a receipt: the device's own width wins only once someone saved it here.
const PAPER_WIDTHS = new Set([58, 80, 100]);

export function resolvePaperWidth(
  settings: Pick<DeviceSettings, 'receiptPrinterWidthMm' | 'receiptPrinterWidthExplicit'>,
  profileWidth?: number | null,
  branchWidth?: number | null,
): number {
  const allowed = (value: number | null | undefined) =>
    typeof value === 'number' && PAPER_WIDTHS.has(value) ? value : undefined;
  const device = allowed(settings.receiptPrinterWidthMm);
  const profile = allowed(profileWidth);
  const branch = allowed(branchWidth);
  const order = settings.receiptPrinterWidthExplicit ? [device, profile, branch] : [branch, profile, device];
  return order.find((value) => value !== undefined) ?? 58;
}
