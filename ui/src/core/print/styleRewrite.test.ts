import { describe, expect, it } from 'vitest';
import { namedFontFamilies, rewriteDocumentStyles } from './styleRewrite';

const root = '.verbix-print-root';

describe('document styles for the render root', () => {
  it.each([
    ['html and body at the start and after a comma', 'html, body { margin: 0 }', `${root}, ${root} { margin: 0 }`],
    ['after a closing brace', 'p { x: 1 }\nbody .total { y: 2 }', `p { x: 1 }\n${root} .total { y: 2 }`],
    ['with attributes and pseudo-classes', 'html[lang] p{a:b}', `${root}[lang] p{a:b}`],
    ['not inside other names', '.body-text, tbody, .html { a: b }', '.body-text, tbody, .html { a: b }'],
    ['not in the middle of a selector', 'main body { a: b }', 'main body { a: b }'],
    [
      'font-face blocks with nested braces',
      "@font-face { font-family: X; src: url(x.woff2) } @FONT-FACE{a:{b}} p { c: d }",
      '  p { c: d }',
    ],
    ['imports', "@import url('https://fonts.example/css');\np { a: b }", '\np { a: b }'],
    [
      'web addresses, but not the app’s own or data ones',
      "a { background: url('https://cdn.example/a.png') } b { background: url(//cdn.example/b.png) } " +
        'c { background: url(/assets/c.png) } d { background: url("data:image/png;base64,AAA") }',
      'a { background: none } b { background: none } ' +
        'c { background: url(/assets/c.png) } d { background: url("data:image/png;base64,AAA") }',
    ],
  ])('rewrites %s', (_case, css, expected) => {
    expect(rewriteDocumentStyles(css)).toBe(expected);
  });

  it('finds the font families named in styles and inline markup', () => {
    const css = '.receipt { font-family: Arial, "Helvetica Neue", sans-serif; } h1{font-family:Inter}';
    const markup = '<p style="font-family: &quot;Open Sans&quot;, Roboto; color: red">x</p>';
    expect([...namedFontFamilies(css + markup)]).toEqual([
      'arial',
      'helvetica neue',
      'sans-serif',
      'inter',
      'open sans',
      'roboto',
    ]);
  });
});
