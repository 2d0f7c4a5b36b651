import type { PrintOutcome, PrintTarget, PrintingCommands } from '../host/commands/printing';
import { labelDotWidth, mmToCssPx, receiptCssWidth, receiptDotWidth } from './dotWidth';
import type { PixelResult } from './renderHtmlToPixels';

export interface PrintHtmlOptions extends PrintTarget {
  widthMm?: number;
  // Present for labels only: a label has a fixed height, a receipt grows with its content.
  heightMm?: number;
  // Accepted for the callers' sake; the picture path has no system dialog and always prints
  // backgrounds.
  silent?: boolean;
  printBackground?: boolean;
}

export type RasterPrinter = Pick<PrintingCommands, 'printReceiptRaster' | 'printLabelRaster'>;

export type PixelRenderer = (
  html: string,
  dotWidth: number,
  cssWidth?: number,
  cssHeight?: number,
) => Promise<PixelResult>;

function targetOf(options: PrintHtmlOptions): PrintTarget {
  const target: PrintTarget = {};
  if (options.deviceName !== undefined) target.deviceName = options.deviceName;
  if (options.host !== undefined) target.host = options.host;
  if (options.port !== undefined) target.port = options.port;
  if (options.copies !== undefined) target.copies = options.copies;
  return target;
}

// Prints an HTML receipt or label as a picture at the printer's resolution. A job the host only
// kept in a fallback file is thrown as PrintFailedError by the printer.
export async function printHtmlDocument(
  printer: RasterPrinter,
  render: PixelRenderer,
  html: string,
  options: PrintHtmlOptions = {},
): Promise<PrintOutcome> {
  const target = targetOf(options);
  if (options.heightMm != null) {
    const widthMm = options.widthMm || 58;
    const heightMm = options.heightMm || 40;
    const result = await render(html, labelDotWidth(widthMm), mmToCssPx(widthMm), mmToCssPx(heightMm));
    return printer.printLabelRaster(
      {
        width: result.width,
        height: result.height,
        ...target,
        widthMm: Math.round(widthMm),
        heightMm: Math.round(heightMm),
      },
      result.pixels,
    );
  }
  const result = await render(html, receiptDotWidth(options.widthMm), receiptCssWidth(options.widthMm));
  return printer.printReceiptRaster({ width: result.width, height: result.height, ...target }, result.pixels);
}
