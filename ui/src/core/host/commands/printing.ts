import { printHtmlDocument, type PixelRenderer, type PrintHtmlOptions } from '../../print/printHtmlDocument';
import { renderHtmlToPixels } from '../../print/renderHtmlToPixels';
import type { HostChannel } from '../channel';
import { requirePrinted } from './printFailure';

// Where a job goes.
export interface PrintTarget {
  deviceName?: string;
  host?: string;
  port?: number;
  copies?: number;
}

export type PrintMethod = 'network' | 'windows-raw' | 'fallback-log' | 'validation';

export interface PrintOutcome {
  ok: boolean;
  method: PrintMethod;
  deviceName?: string;
  fallbackPath?: string;
  bytes: number;
  error?: string;
}

export interface PrinterInfo {
  name: string;
  displayName: string;
  status: number;
  isDefault: boolean;
}

// Structured ESC/POS receipt.
export interface ReceiptItem {
  name: string;
  qty?: number;
  price?: number;
  total?: number | null;
}

export interface ReceiptData {
  shopName?: string;
  items?: ReceiptItem[];
  total?: number;
  cashier?: string;
  date?: string;
  branch?: string | null;
  register?: string | null;
  receiptNumber?: string | null;
  bottomText?: string | null;
  qrText?: string | null;
  qr?: boolean | null;
  paperWidthMm?: number | null;
}

export interface EscPosInput extends PrintTarget {
  data: ReceiptData;
}

// Line-by-line text receipt.
export interface PrintLine {
  text: string;
  bold?: boolean;
  size?: 'small' | 'normal' | 'large';
  align?: 'left' | 'center' | 'right';
}

// A bitmap already packed to 1 bit per dot, most significant bit leftmost, set bit black.
export interface RasterImageInput {
  base64: string;
  widthDots: number;
  heightDots: number;
}

export interface TextInput extends PrintTarget {
  lines: PrintLine[];
  logo?: RasterImageInput | null;
  qr?: RasterImageInput | null;
  widthMm?: number;
}

// Raster printing. The RGBA pixels (4 bytes per pixel, rows top to bottom) travel beside these
// fields as a binary attachment rather than as a JSON array.
export interface RasterPrintOptions extends PrintTarget {
  width: number;
  height: number;
  threshold?: number;
}

export interface LabelRasterPrintOptions extends RasterPrintOptions {
  widthMm: number;
  heightMm: number;
}

export interface PrintingCommands {
  getPrinters(): Promise<PrinterInfo[]>;
  // These throw PrintFailedError when no printer took the job.
  printReceiptEscPos(input: EscPosInput): Promise<PrintOutcome>;
  printReceiptText(input: TextInput): Promise<PrintOutcome>;
  printReceiptRaster(input: RasterPrintOptions, pixels: Uint8Array): Promise<PrintOutcome>;
  printLabelRaster(input: LabelRasterPrintOptions, pixels: Uint8Array): Promise<PrintOutcome>;
  // An HTML document drawn in the page and printed as a picture; options with a heightMm make it
  // a label. The three names are one routine, kept apart for the callers that use them.
  printReceiptHtml(html: string, options?: PrintHtmlOptions): Promise<PrintOutcome>;
  printLabelHtml(html: string, options?: PrintHtmlOptions): Promise<PrintOutcome>;
  printReceiptEscPosHtml(html: string, options?: PrintHtmlOptions): Promise<PrintOutcome>;
}

// `render` is replaced only by tests, which run without a browser engine.
export function printingCommands(host: HostChannel, render: PixelRenderer = renderHtmlToPixels): PrintingCommands {
  const raster = {
    printReceiptRaster: async (input: RasterPrintOptions, pixels: Uint8Array) =>
      requirePrinted(
        await host.callBinary<PrintOutcome>('receipt_print_raster', { input }, pixels),
        'receipt',
      ),
    printLabelRaster: async (input: LabelRasterPrintOptions, pixels: Uint8Array) =>
      requirePrinted(
        await host.callBinary<PrintOutcome>('label_print_raster', { input }, pixels),
        'receipt',
      ),
  };
  const printHtml = (html: string, options?: PrintHtmlOptions) => printHtmlDocument(raster, render, html, options);
  return {
    getPrinters: () => host.call('printers_list'),
    printReceiptEscPos: async (input) =>
      requirePrinted(await host.call<PrintOutcome>('receipt_print_escpos', { input }), 'file'),
    printReceiptText: async (input) =>
      requirePrinted(await host.call<PrintOutcome>('receipt_print_text', { input }), 'file'),
    ...raster,
    printReceiptHtml: printHtml,
    printLabelHtml: printHtml,
    printReceiptEscPosHtml: printHtml,
  };
}
