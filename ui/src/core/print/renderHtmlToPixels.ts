import { dotHeightFor } from './dotWidth';
import { chooseFontRules, fetchAsDataUrl, loadedFontRules } from './fontRules';
import {
  CANVAS_MESSAGE,
  RENDER_LOAD_MESSAGE,
  RENDER_TIMEOUT_MESSAGE,
  RenderFailedError,
} from './renderErrors';
import { PRINT_ROOT_CLASS, rewriteDocumentStyles } from './styleRewrite';

export interface PixelResult {
  // RGBA, 4 bytes per pixel, rows top to bottom.
  pixels: Uint8Array;
  width: number;
  height: number;
}

export interface RenderOptions {
  // Checks the laid-out document before it is drawn (labels check that their texts fit); a
  // thrown error stops the print.
  checkLayout?: (root: HTMLElement, dotWidth: number, cssWidth: number) => void;
}

const IMAGE_LOAD_LIMIT_MS = 8000;
const FRAME_WAIT_MS = 50;

interface PreparedDocument {
  styles: string;
  content: string;
}

function prepareDocument(html: string): PreparedDocument {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  parsed.querySelectorAll('script').forEach((script) => script.remove());
  const styles = Array.from(parsed.querySelectorAll('style'))
    .map((style) => style.textContent ?? '')
    .join('\n');
  parsed.querySelectorAll('style').forEach((style) => style.remove());
  return { styles: rewriteDocumentStyles(styles), content: parsed.body.innerHTML };
}

// Pictures are carried inside the SVG as data, since a picture drawn from an SVG loads nothing.
async function inlineImages(root: HTMLElement): Promise<void> {
  const images = Array.from(root.querySelectorAll('img'));
  await Promise.all(
    images.map(async (image) => {
      const source = image.getAttribute('src') ?? '';
      if (source.startsWith('data:')) {
        return;
      }
      try {
        image.setAttribute('src', await fetchAsDataUrl(image.src));
      } catch (error) {
        console.warn('A picture of the printed document could not be loaded and is left out', source, error);
        image.remove();
      }
    }),
  );
}

function nextFrameOrTimeout(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

// Text inside an XML element: only & and < would break it.
function xmlText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    const timer = setTimeout(() => {
      image.onload = null;
      image.onerror = null;
      reject(new RenderFailedError(RENDER_TIMEOUT_MESSAGE));
    }, IMAGE_LOAD_LIMIT_MS);
    image.onload = () => {
      clearTimeout(timer);
      resolve(image);
    };
    image.onerror = () => {
      clearTimeout(timer);
      reject(new RenderFailedError(RENDER_LOAD_MESSAGE));
    };
    image.src = url;
  });
}

interface Layout {
  markup: string;
  height: number;
}

// Lays the document out in a hidden element of this page, at the printer's CSS width, and
// returns the laid-out root as XHTML. The element is gone when this returns, failure or not.
async function layOut(
  prepared: PreparedDocument,
  fontCss: string,
  dotWidth: number,
  cssWidth: number,
  cssHeight: number | undefined,
  options: RenderOptions,
): Promise<Layout> {
  const host = document.createElement('div');
  const fixedHeight = cssHeight !== undefined ? `height:${cssHeight}px;` : '';
  host.setAttribute(
    'style',
    `position:fixed;left:-10000px;top:0;width:${cssWidth}px;${fixedHeight}background:#fff;visibility:hidden;pointer-events:none;`,
  );
  const shadow = host.attachShadow({ mode: 'closed' });
  const style = document.createElement('style');
  style.textContent = fontCss + '\n' + prepared.styles;
  const root = document.createElement('div');
  root.className = PRINT_ROOT_CLASS;
  if (cssHeight !== undefined) {
    root.style.height = `${cssHeight}px`;
  }
  root.innerHTML = prepared.content;
  shadow.append(style, root);
  document.body.append(host);
  try {
    await inlineImages(root);
    await nextFrameOrTimeout();
    await document.fonts.ready;
    options.checkLayout?.(root, dotWidth, cssWidth);
    const height = cssHeight ?? Math.max(1, Math.ceil(root.scrollHeight));
    return { markup: new XMLSerializer().serializeToString(root), height };
  } finally {
    host.remove();
  }
}

// Draws an HTML document at the printer's resolution: laid out at `cssWidth` CSS pixels and
// scaled to `dotWidth` dots, black on white. Throws RenderFailedError with a text for the user.
export async function renderHtmlToPixels(
  html: string,
  dotWidth: number,
  cssWidth: number = dotWidth,
  cssHeight?: number,
  options: RenderOptions = {},
): Promise<PixelResult> {
  const prepared = prepareDocument(html);
  const fonts = chooseFontRules(await loadedFontRules(), prepared.styles, prepared.content);
  const fontCss = fonts.map((rule) => rule.css).join('\n');
  const layout = await layOut(prepared, fontCss, dotWidth, cssWidth, cssHeight, options);

  const dotHeight = dotHeightFor(layout.height, dotWidth, cssWidth);
  // The picture keeps the CSS size and the canvas scales it to dots: the engine draws it at the
  // canvas resolution either way, but scaling by the SVG's view box leaves positioned and
  // transformed boxes unscaled, out of their place.
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${cssWidth}" height="${layout.height}" ` +
    `viewBox="0 0 ${cssWidth} ${layout.height}">` +
    `<foreignObject x="0" y="0" width="${cssWidth}" height="${layout.height}">` +
    `<div xmlns="http://www.w3.org/1999/xhtml" style="width:${cssWidth}px;background:#fff">` +
    `<style>${xmlText(fontCss + '\n' + prepared.styles)}</style>${layout.markup}</div>` +
    `</foreignObject></svg>`;
  const image = await loadImage('data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg));

  const canvas = document.createElement('canvas');
  canvas.width = dotWidth;
  canvas.height = dotHeight;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) {
    throw new RenderFailedError(CANVAS_MESSAGE);
  }
  context.fillStyle = '#fff';
  context.fillRect(0, 0, dotWidth, dotHeight);
  context.drawImage(image, 0, 0, dotWidth, dotHeight);
  let data: ImageData;
  try {
    data = context.getImageData(0, 0, dotWidth, dotHeight);
  } catch (error) {
    throw new RenderFailedError(CANVAS_MESSAGE, { cause: error });
  }
  return { pixels: new Uint8Array(data.data.buffer), width: dotWidth, height: dotHeight };
}
