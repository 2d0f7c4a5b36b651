import { isReceiptLanguage, type ReceiptLanguage } from './language';

export type ReceiptBlockId =
  | 'logo'
  | 'topText'
  | 'organization'
  | 'receiptInfo'
  | 'cashier'
  | 'items'
  | 'totals'
  | 'payment'
  | 'bottomText'
  | 'qr';

export const DEFAULT_BLOCK_ORDER: readonly ReceiptBlockId[] = [
  'logo',
  'topText',
  'organization',
  'receiptInfo',
  'cashier',
  'items',
  'totals',
  'payment',
  'bottomText',
  'qr',
];

export type PictureFit = 'contain' | 'cover' | 'fill' | 'none' | 'scale-down';

// A picture's box on paper, in millimetres.
export interface PictureLayout {
  widthMm: number;
  heightMm: number;
  offsetX: number;
  offsetY: number;
  fit: PictureFit;
}

export type TemplateRowType = 'logo' | 'divider' | 'items' | 'totals' | 'payment' | 'qr' | 'text' | 'field';
export type TemplateRowSize = 'small' | 'normal' | 'large';
export type TemplateRowAlign = 'left' | 'center' | 'right';
export type TemplateFieldSource =
  | 'organizationName'
  | 'topText'
  | 'bottomText'
  | 'address'
  | 'stir'
  | 'phone'
  | 'receiptNumber'
  | 'date'
  | 'branch'
  | 'register'
  | 'cashier';

export interface TemplateRow {
  type: TemplateRowType;
  visible: boolean;
  size: TemplateRowSize;
  align: TemplateRowAlign;
  bold: boolean;
  text: string;
  source: TemplateFieldSource | null;
  label: string;
}

export interface ReceiptSettings {
  id: string | null;
  branchId: string;
  organizationName: string;
  topText: string;
  bottomText: string;
  logoUrl: string;
  qrUrl: string;
  address: string;
  stir: string;
  phone: string;
  telegram: string;
  website: string;
  showLogo: boolean;
  showCustomQr: boolean;
  showTopText: boolean;
  showBottomText: boolean;
  boldText: boolean;
  paperWidthMm: 58 | 80;
  logoLayout: PictureLayout;
  qrLayout: PictureLayout;
  qrText: string;
  blockOrder: string[];
  hiddenBlocks: string[];
  hiddenFields: string[];
  templateRows: TemplateRow[];
  receiptLanguage: ReceiptLanguage;
  updatedAt: string | null;
}

type JsonRecord = Record<string, unknown>;

function asRecord(value: unknown): JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as JsonRecord) : {};
}

function text(value: unknown): string {
  if (typeof value === 'string') {
    return value;
  }
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

function textOrNull(value: unknown): string | null {
  const result = text(value);
  return result === '' ? null : result;
}

function finiteNumber(value: unknown): number | undefined {
  if (typeof value === 'number') {
    return Number.isFinite(value) ? value : undefined;
  }
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : [];
}

const FITS: readonly PictureFit[] = ['contain', 'cover', 'fill', 'none', 'scale-down'];

// Layouts saved by older back offices carry a width in percent of a 50 mm box and a height in
// screen pixels; offsets were saved at six units per millimetre.
function logoLayout(value: unknown): PictureLayout {
  const stored = asRecord(value);
  const width = finiteNumber(stored.widthMm) ?? ((finiteNumber(stored.widthPercent) ?? 68) / 100) * 50;
  const height = finiteNumber(stored.heightMm) ?? (finiteNumber(stored.heightPx) ?? 56) / 3.1;
  return {
    widthMm: clamp(width, 12, 54),
    heightMm: clamp(height, 8, 44),
    offsetX: (finiteNumber(stored.offsetX) ?? 0) / 6,
    offsetY: (finiteNumber(stored.offsetY) ?? 0) / 6,
    fit: oneOf(stored.fit, FITS, 'contain'),
  };
}

function qrLayout(value: unknown): PictureLayout {
  const stored = asRecord(value);
  const width = clamp(finiteNumber(stored.widthMm) ?? ((finiteNumber(stored.widthPercent) ?? 52) / 100) * 50, 12, 45);
  const height = finiteNumber(stored.heightMm) ?? width;
  return {
    widthMm: width,
    heightMm: clamp(height, 12, 45),
    offsetX: (finiteNumber(stored.offsetX) ?? 0) / 6,
    offsetY: (finiteNumber(stored.offsetY) ?? 0) / 6,
    // A QR code that is cut or stretched does not scan.
    fit: 'contain',
  };
}

const ROW_TYPES: readonly TemplateRowType[] = ['logo', 'divider', 'items', 'totals', 'payment', 'qr', 'text', 'field'];
const ROW_SIZES: readonly TemplateRowSize[] = ['small', 'normal', 'large'];
const ROW_ALIGNS: readonly TemplateRowAlign[] = ['left', 'center', 'right'];
const FIELD_SOURCES: readonly TemplateFieldSource[] = [
  'organizationName',
  'topText',
  'bottomText',
  'address',
  'stir',
  'phone',
  'receiptNumber',
  'date',
  'branch',
  'register',
  'cashier',
];

// Rows of a type this till does not know are dropped rather than guessed at.
function templateRows(value: unknown): TemplateRow[] {
  if (!Array.isArray(value)) {
    return [];
  }
  return value.flatMap((entry): TemplateRow[] => {
    const row = asRecord(entry);
    if (!(ROW_TYPES as readonly unknown[]).includes(row.type)) {
      return [];
    }
    return [
      {
        type: row.type as TemplateRowType,
        visible: row.visible !== false,
        size: oneOf(row.size, ROW_SIZES, 'normal'),
        align: oneOf(row.align, ROW_ALIGNS, 'left'),
        bold: row.bold === true,
        text: text(row.text),
        source: (FIELD_SOURCES as readonly unknown[]).includes(row.source) ? (row.source as TemplateFieldSource) : null,
        label: text(row.label),
      },
    ];
  });
}

// The branch's receipt settings as the backend sends them (GET and PUT "/receipt-settings"),
// with every missing or malformed field replaced by its default.
export function normalizeReceiptSettings(raw: unknown): ReceiptSettings {
  const stored = asRecord(raw);
  const blockOrder = textList(stored.blockOrder);
  return {
    id: textOrNull(stored.id),
    branchId: text(stored.branchId),
    organizationName: text(stored.organizationName),
    topText: text(stored.topText),
    bottomText: text(stored.bottomText),
    logoUrl: text(stored.logoUrl),
    qrUrl: text(stored.qrUrl),
    address: text(stored.address),
    stir: text(stored.stir),
    phone: text(stored.phone),
    telegram: text(stored.telegram),
    website: text(stored.website),
    showLogo: stored.showLogo === true,
    showCustomQr: stored.showCustomQr === true,
    showTopText: stored.showTopText !== false,
    showBottomText: stored.showBottomText !== false,
    boldText: stored.boldText === true,
    paperWidthMm: finiteNumber(stored.paperWidthMm) === 80 ? 80 : 58,
    logoLayout: logoLayout(stored.logoLayout),
    qrLayout: qrLayout(stored.qrLayout),
    qrText: text(stored.qrText),
    blockOrder: blockOrder.length > 0 ? blockOrder : [...DEFAULT_BLOCK_ORDER],
    hiddenBlocks: textList(stored.hiddenBlocks),
    hiddenFields: textList(stored.hiddenFields),
    templateRows: templateRows(stored.templateRows),
    receiptLanguage: isReceiptLanguage(stored.receiptLanguage) ? stored.receiptLanguage : 'uz',
    updatedAt: textOrNull(stored.updatedAt),
  };
}

// What a till prints with when it has no branch, or nothing cached and no backend.
export function defaultReceiptSettings(): ReceiptSettings {
  return {
    ...normalizeReceiptSettings({}),
    organizationName: 'Verbix',
    logoLayout: { widthMm: 34, heightMm: 18, offsetX: 0, offsetY: 0, fit: 'contain' },
    qrLayout: { widthMm: 26, heightMm: 26, offsetX: 0, offsetY: 0, fit: 'contain' },
  };
}
