// Printer geometry: receipt printers and label printers print at 203 dots per inch; receipt
// printers have 48 mm (58 mm paper) or 72 mm (80 mm paper and wider) of printable width.

const CSS_PX_PER_INCH = 96;
const DOTS_PER_INCH = 203;
const MM_PER_INCH = 25.4;

export function receiptDotWidth(paperWidthMm = 80): number {
  return paperWidthMm >= 80 ? 576 : 384;
}

export function receiptCssWidth(paperWidthMm = 80): number {
  const printable = paperWidthMm >= 80 ? 72 : 48;
  return Math.round((printable / MM_PER_INCH) * CSS_PX_PER_INCH);
}

export function labelDotWidth(widthMm: number): number {
  const dots = Math.round((widthMm / MM_PER_INCH) * DOTS_PER_INCH);
  return Math.max(8, Math.floor(dots / 8) * 8);
}

export function mmToCssPx(mm: number): number {
  return Math.max(1, (mm / MM_PER_INCH) * CSS_PX_PER_INCH);
}

// Rows of the picture for a layout height in CSS pixels, at the horizontal scale.
export function dotHeightFor(layoutHeight: number, dotWidth: number, cssWidth: number): number {
  return Math.max(1, Math.round(layoutHeight * (dotWidth / cssWidth)));
}
