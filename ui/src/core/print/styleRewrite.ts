// The render root stands in for the document's html and body once a page is moved into a
// shadow root and then into an SVG picture.
export const PRINT_ROOT_CLASS = 'verbix-print-root';

// Removes each at-rule block that starts with `name`, braces balanced.
function removeAtRuleBlocks(css: string, name: string): string {
  const pattern = new RegExp(`@${name}\\b`, 'gi');
  let result = '';
  let from = 0;
  for (let match = pattern.exec(css); match !== null; match = pattern.exec(css)) {
    const open = css.indexOf('{', match.index);
    if (open < 0) {
      break;
    }
    let depth = 0;
    let end = open;
    for (; end < css.length; end += 1) {
      if (css[end] === '{') {
        depth += 1;
      } else if (css[end] === '}') {
        depth -= 1;
        if (depth === 0) {
          break;
        }
      }
    }
    result += css.slice(from, match.index);
    from = Math.min(css.length, end + 1);
    pattern.lastIndex = from;
  }
  return result + css.slice(from);
}

// A picture drawn from an SVG cannot load anything from the network, and a web address left in
// the styles would only stall it: such addresses become none. Same-origin and data addresses stay.
const WEB_URL = /url\(\s*(['"]?)\s*(?:[a-z][a-z0-9+.-]*:)?\/\/[^)]*?\1\s*\)/gi;

// Document styles made fit for the render root: no font-face blocks (fonts come inlined
// separately), no imports, html and body selectors aimed at the root, no web addresses.
export function rewriteDocumentStyles(css: string): string {
  let result = removeAtRuleBlocks(css, 'font-face');
  result = result.replace(/@import\b[^;]*;?/gi, '');
  result = result.replace(/(^|[,{}])(\s*)(?:html|body)\b(?![-\w])/gi, `$1$2.${PRINT_ROOT_CLASS}`);
  return result.replace(WEB_URL, 'none');
}

// Every font family a style sheet or markup names, lower-cased and unquoted.
export function namedFontFamilies(text: string): Set<string> {
  const families = new Set<string>();
  const source = text.replace(/&quot;/g, '"');
  for (const match of source.matchAll(/font-family\s*:\s*([^;}"<>]*(?:"[^"<>]*"[^;}"<>]*)*)/gi)) {
    for (const name of (match[1] ?? '').split(',')) {
      const family = name.trim().replace(/^['"]|['"]$/g, '').trim().toLowerCase();
      if (family !== '') {
        families.add(family);
      }
    }
  }
  return families;
}
