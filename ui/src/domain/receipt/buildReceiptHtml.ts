import { renderBlock } from './blocks';
import { escapeHtml } from './html';
import { receiptContext, type ReceiptInput } from './receiptContext';
import { receiptCss } from './receiptCss';
import { DEFAULT_BLOCK_ORDER } from './settings';
import { renderTemplateBody } from './templateRows';

export const PRECHECK_LABEL = 'Пре чек';

// The receipt of a sale, a reprint or a pre-check as one HTML document, laid out from the
// branch's receipt settings.
export function buildReceiptHtml(input: ReceiptInput): string {
  const context = receiptContext(input);
  const { settings } = context;
  const order = settings.blockOrder.length > 0 ? settings.blockOrder : DEFAULT_BLOCK_ORDER;
  const body =
    settings.templateRows.length > 0
      ? renderTemplateBody(context)
      : order.map((block) => renderBlock(block, context)).join('');
  const precheckLabel = context.precheck ? `<div class="receipt-precheck-label">${PRECHECK_LABEL}</div>` : '';
  const title = context.precheck ? PRECHECK_LABEL : `${context.texts.receipt} #${context.number}`;
  const css = receiptCss({
    fontId: input.fontId ?? null,
    paperWidthMm: input.paperWidthMm ?? settings.paperWidthMm,
    boldText: settings.boldText,
  });
  const mainClass = settings.boldText ? 'receipt bold-all' : 'receipt';
  return (
    '<!doctype html>\n<html><head><meta charset="utf-8">' +
    `<title>${escapeHtml(title)}</title><style>${css}</style></head>` +
    `<body><main class="${mainClass}">${body}${precheckLabel}</main></body></html>`
  );
}
