import { receiptFont } from './receiptFonts';

export interface ReceiptCssOptions {
  fontId?: string | null;
  paperWidthMm: number;
  boldText: boolean;
}

// Printable width of the paper: 72 mm on 80 mm (and wider) rolls, 48 mm on 58 mm rolls.
export function printableWidthMm(paperWidthMm: number): 48 | 72 {
  return paperWidthMm >= 80 ? 72 : 48;
}

// The receipt's style sheet. Everything is black on white: the page becomes a 1-bit picture.
export function receiptCss({ fontId, paperWidthMm, boldText }: ReceiptCssOptions): string {
  const wide = paperWidthMm >= 80;
  const width = printableWidthMm(paperWidthMm);
  const base = boldText ? 800 : 400;
  const strong = boldText ? 900 : 700;
  return `@page { size: ${width}mm auto; margin: 0; }
html, body { margin: 0; padding: 0; width: ${width}mm; background: #fff; color: #000; }
* { box-sizing: border-box; }
.receipt {
  display: block; width: 100%;
  padding: 2mm ${wide ? '1.5mm' : '1.2mm'};
  font-family: ${receiptFont(fontId).stack};
  font-size: ${wide ? 12 : 11}px; font-weight: ${base}; line-height: 1.25;
  color: #000; background: #fff;
}
.receipt p { margin: 0 0 1.8mm; }
.receipt img { display: block; }
.receipt-heading { margin: 0 0 3mm; text-align: center; font-size: 14px; font-weight: ${strong}; }
.receipt-address { text-align: center; }
.receipt-free-text { text-align: center; font-weight: ${strong}; }
.receipt-row { display: flex; align-items: baseline; gap: 1.5mm; margin: 0 0 1.8mm; }
.receipt-row .caption { max-width: 56%; }
.receipt-row .value { margin-left: auto; text-align: right; white-space: nowrap; font-weight: ${strong}; }
.receipt-row.total { font-size: ${wide ? 15 : 14}px; font-weight: 900; }
.receipt-row.total .value { font-weight: 900; }
.receipt-rule { height: 0; margin: 3mm 0; border: 0; border-top: 1px solid #000; }
.receipt-rule.dashed { border-top-style: dashed; }
.receipt-items-head, .receipt-item {
  display: grid; column-gap: 1.2mm;
  grid-template-columns: minmax(0, 1fr) minmax(7mm, max-content) minmax(16mm, max-content);
}
.receipt-items-head { font-size: ${wide ? 10 : 9}px; font-weight: ${strong}; text-transform: uppercase; }
.receipt-item { margin: 0 0 2mm; }
.item-name { overflow-wrap: anywhere; word-break: break-word; font-weight: ${strong}; }
.item-qty { text-align: center; white-space: nowrap; }
.item-total { text-align: right; white-space: nowrap; font-weight: ${strong}; }
.template-row.small { font-size: 10px; }
.template-row.normal { font-size: 12px; }
.template-row.large { font-size: 16px; }
.template-row.left { text-align: left; }
.template-row.center { text-align: center; }
.template-row.right { text-align: right; }
.template-row.bold, .bold-all .template-row { font-weight: 900; }
.receipt-logo { display: flex; justify-content: center; align-items: center; min-height: 12mm; margin: 0 0 3mm; }
.receipt-qr { display: flex; justify-content: center; margin: 4mm 0 0; }
.receipt-precheck-label {
  margin: 3mm 0 0; padding: 2mm 0 0; border-top: 2px solid #000;
  text-align: center; font-size: ${wide ? 16 : 14}px; font-weight: 900;
}
`;
}
