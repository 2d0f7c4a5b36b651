import { namedFontFamilies } from './styleRewrite';

// A picture drawn from an SVG sees no web fonts of the page and may load nothing, so the app's
// own font-face rules travel inside the picture with their files inlined as data addresses.

export interface InlinedFontRule {
  // Lower case, without quotes.
  family: string;
  css: string;
}

interface FontCache {
  ruleCount: number;
  rules: Promise<InlinedFontRule[]>;
}

let cache: FontCache | null = null;

function fontFaceRules(doc: Document): CSSFontFaceRule[] {
  const rules: CSSFontFaceRule[] = [];
  const visit = (list: CSSRuleList) => {
    for (const rule of Array.from(list)) {
      if (rule instanceof CSSFontFaceRule) {
        rules.push(rule);
      } else if ('cssRules' in rule && rule.cssRules instanceof CSSRuleList) {
        visit(rule.cssRules);
      }
    }
  };
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      visit(sheet.cssRules);
    } catch {
      // A style sheet of another origin does not show its rules; it has no fonts of ours.
    }
  }
  return rules;
}

export async function blobToDataUrl(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return `data:${blob.type || 'application/octet-stream'};base64,${btoa(binary)}`;
}

export async function fetchAsDataUrl(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`${url}: ${response.status}`);
  }
  return blobToDataUrl(await response.blob());
}

const URL_IN_CSS = /url\(\s*(['"]?)([^'")]*)\1\s*\)/g;

async function inlineRule(rule: CSSFontFaceRule): Promise<InlinedFontRule | null> {
  const base = rule.parentStyleSheet?.href ?? document.baseURI;
  const family = rule.style.getPropertyValue('font-family').trim().replace(/^['"]|['"]$/g, '').toLowerCase();
  let css = rule.cssText;
  try {
    const addresses = [...css.matchAll(URL_IN_CSS)].map((match) => match[2] ?? '');
    for (const address of addresses) {
      if (!address.startsWith('data:')) {
        const data = await fetchAsDataUrl(new URL(address, base).href);
        css = css.split(address).join(data);
      }
    }
  } catch (error) {
    console.warn('A font for printing could not be loaded and is left out', error);
    return null;
  }
  // The picture is drawn once: it must not fall back to another font while this one loads.
  css = /font-display\s*:/i.test(css)
    ? css.replace(/font-display\s*:\s*[^;}]*/i, 'font-display: block')
    : css.replace(/}\s*$/, ' font-display: block; }');
  return { family, css };
}

// The inlined rules of the app's loaded style sheets, built again only when their number changes.
export function loadedFontRules(doc: Document = document): Promise<InlinedFontRule[]> {
  const faces = fontFaceRules(doc);
  if (cache && cache.ruleCount === faces.length) {
    return cache.rules;
  }
  const rules = Promise.all(faces.map(inlineRule)).then((all) => all.filter((rule) => rule !== null));
  cache = { ruleCount: faces.length, rules };
  return rules;
}

// The rules for the families a document names; all of them when it names none of ours.
export function chooseFontRules(rules: readonly InlinedFontRule[], ...texts: string[]): InlinedFontRule[] {
  const named = new Set(texts.flatMap((text) => [...namedFontFamilies(text)]));
  const chosen = rules.filter((rule) => named.has(rule.family));
  return chosen.length > 0 ? chosen : [...rules];
}
