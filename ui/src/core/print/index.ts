export { renderHtmlToPixels, type PixelResult, type RenderOptions } from './renderHtmlToPixels';
export { printHtmlDocument, type PrintHtmlOptions, type PixelRenderer, type RasterPrinter } from './printHtmlDocument';
export { labelDotWidth, mmToCssPx, receiptCssWidth, receiptDotWidth } from './dotWidth';
export { RenderFailedError } from './renderErrors';
