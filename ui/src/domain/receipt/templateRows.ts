import { renderBlock, receiptNumberValue } from './blocks';
import { paragraph, row, rule } from './html';
import { settingsField, type ReceiptContext } from './receiptContext';
import type { ReceiptBlockId, TemplateFieldSource, TemplateRow } from './settings';

// The body of a receipt designed row by row in the back office.

const PARAGRAPH_SOURCES = new Set<TemplateFieldSource>(['organizationName', 'topText', 'bottomText', 'address']);

function fieldValue(source: TemplateFieldSource, context: ReceiptContext): string {
  switch (source) {
    case 'organizationName':
    case 'topText':
    case 'bottomText':
    case 'address':
    case 'stir':
    case 'phone':
      return settingsField(context, source);
    case 'receiptNumber':
      return receiptNumberValue(context);
    case 'date':
      return context.date;
    case 'branch':
      return context.branch;
    case 'register':
      return context.register;
    case 'cashier':
      return context.cashier;
  }
}

function builtInCaption(source: TemplateFieldSource, context: ReceiptContext): string {
  const { texts } = context;
  switch (source) {
    case 'stir':
      return texts.stir;
    case 'phone':
      return texts.phone;
    case 'receiptNumber':
      return texts.receipt;
    case 'date':
      return texts.date;
    case 'branch':
      return texts.branch;
    case 'register':
      return texts.register;
    case 'cashier':
      return texts.cashier;
    default:
      return '';
  }
}

function field(templateRow: TemplateRow, context: ReceiptContext): string {
  const source = templateRow.source;
  if (source === null) {
    return '';
  }
  const value = fieldValue(source, context);
  if (value === '') {
    return '';
  }
  if (PARAGRAPH_SOURCES.has(source)) {
    return paragraph(value, 'template-field');
  }
  return row((builtInCaption(source, context) || templateRow.label) + ':', value);
}

function rowContent(templateRow: TemplateRow, context: ReceiptContext): string {
  switch (templateRow.type) {
    case 'logo':
    case 'qr':
    case 'items':
    case 'totals':
    case 'payment':
      return renderBlock(templateRow.type, context);
    case 'divider':
      return rule();
    case 'text': {
      const text = templateRow.text.trim();
      return text === '' ? '' : paragraph(text, 'template-text');
    }
    case 'field':
      return field(templateRow, context);
  }
}

// The blocks a visible row stands in for; the ones no row covers are printed after the rows.
function coveredBlocks(templateRow: TemplateRow): ReceiptBlockId[] {
  switch (templateRow.type) {
    case 'items':
    case 'totals':
    case 'payment':
      return [templateRow.type];
    case 'field':
      if (templateRow.source === 'cashier') {
        return ['cashier'];
      }
      return templateRow.source !== null && ['receiptNumber', 'date', 'branch', 'register'].includes(templateRow.source)
        ? ['receiptInfo']
        : [];
    default:
      return [];
  }
}

const REQUIRED_BLOCKS: readonly ReceiptBlockId[] = ['receiptInfo', 'cashier', 'items', 'totals', 'payment'];

export function renderTemplateBody(context: ReceiptContext): string {
  const rows = context.settings.templateRows.filter((templateRow) => templateRow.visible);
  const html = rows.map((templateRow) => {
    const content = rowContent(templateRow, context);
    if (content === '') {
      return '';
    }
    const classes = ['template-row', templateRow.size, templateRow.align, ...(templateRow.bold ? ['bold'] : [])];
    return `<div class="${classes.join(' ')}">${content}</div>`;
  });
  const covered = new Set(rows.flatMap(coveredBlocks));
  const missing = REQUIRED_BLOCKS.filter((block) => !covered.has(block)).map((block) => renderBlock(block, context));
  return html.join('') + missing.join('');
}
