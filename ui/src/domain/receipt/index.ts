export { buildReceiptHtml, PRECHECK_LABEL } from './buildReceiptHtml';
export type { NamedRecord, ReceiptInput } from './receiptContext';
export { receiptCss, printableWidthMm, type ReceiptCssOptions } from './receiptCss';
export { RECEIPT_FONTS, receiptFont, receiptFontPreview, type ReceiptFont } from './receiptFonts';
export { receiptNumberText } from './receiptNumber';
export { latinToCyrillic } from './latinToCyrillic';
export { receiptTexts, receiptDateLocale, type ReceiptLanguage, type ReceiptTexts } from './language';
export { formatReceiptMoney, formatReceiptQuantity } from './format';
export {
  normalizeReceiptSettings,
  defaultReceiptSettings,
  DEFAULT_BLOCK_ORDER,
  type ReceiptSettings,
  type ReceiptBlockId,
  type TemplateRow,
  type PictureLayout,
} from './settings';
export type { ReceiptSale, ReceiptSaleItem, ReceiptPayment, ReceiptCustomer, ReceiptCurrencyConfig } from './receiptSale';
export { qrPictureDataUrl } from './qrPicture';
export { salePrintWidthMm } from './paperWidth';
export { receiptPreviewInput } from './preview';
