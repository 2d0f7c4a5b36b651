import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { darkColors, tokens, tokensStylesheet, tokenVariables } from './tokens';

const srcRoot = fileURLToPath(new URL('..', import.meta.url));
const stylesheets = readdirSync(srcRoot, { recursive: true, encoding: 'utf8' })
  .filter((file) => file.endsWith('.css'))
  .map((file) => ({ file, text: readFileSync(path.join(srcRoot, file), 'utf8') }));

describe('design tokens', () => {
  it('become CSS variables, lengths in pixels', () => {
    const css = tokensStylesheet();
    expect(css).toContain('--color-background: #F5F8FC;');
    expect(css).toContain('--color-primary-pressed: #2563EB;');
    expect(css).toContain('--space-4: 16px;');
    expect(css).toContain('--touch-key: 64px;');
    expect(css).toContain('--font-weight-semibold: 600;');
  });

  // A variable that tokens.ts does not define resolves to nothing and fails silently in the
  // browser; a colour typed into a stylesheet escapes the palette.
  it('are the only source of variables and colours in the stylesheets', () => {
    expect(stylesheets.length).toBeGreaterThan(3);
    const defined = new Set(tokenVariables().map(([name]) => name));
    const problems = stylesheets.flatMap(({ file, text }) => {
      // Variables a stylesheet sets for itself (--toast-tone) are its own business.
      const local = new Set([...text.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]));
      const unknown = [...text.matchAll(/var\((--[\w-]+)/g)]
        .map((m) => m[1]!)
        .filter((name) => !defined.has(name) && !local.has(name))
        .map((name) => `${file}: ${name} is not a token`);
      const literals = [...text.matchAll(/#[0-9a-f]{3,8}\b|\brgba?\(/gi)].map(
        (m) => `${file}: colour literal ${m[0]}`,
      );
      return [...unknown, ...literals];
    });
    expect(problems).toEqual([]);
  });
});

// WCAG contrast of two opaque colours.
function contrast(a: string, b: string): number {
  const luminance = (colour: string) => {
    const [r, g, b] = [1, 3, 5].map((at) => {
      const c = Number.parseInt(colour.slice(at, at + 2), 16) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    }) as [number, number, number];
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

// The pairings the stylesheets use; a palette change that makes one unreadable in either theme
// fails here rather than on a till in a bright shop. Filled buttons carry bold labels, for which
// 3:1 is enough; running text needs 4.5:1.
describe.each([
  ['light', tokens.color],
  ['dark', darkColors],
] as const)('the %s palette', (_theme, palette) => {
  it.each([
    ['text', 'background', 4.5],
    ['text', 'surface', 4.5],
    ['text', 'surfaceSunken', 4.5],
    ['text', 'primarySoft', 4.5],
    ['muted', 'surface', 4.5],
    ['primaryStrong', 'primarySoft', 4.5],
    ['successStrong', 'successSoft', 4.5],
    ['dangerStrong', 'dangerSoft', 4.5],
    ['warningText', 'warningSoft', 4.5],
    ['onColor', 'primary', 3],
    ['onColor', 'primaryPressed', 3],
    ['onColor', 'success', 3],
    ['onColor', 'danger', 3],
    ['primary', 'surface', 3],
    ['accent', 'accentSoft', 3],
  ] as const)('%s on %s reads at %s:1 or better', (fore, back, least) => {
    expect(contrast(palette[fore], palette[back])).toBeGreaterThanOrEqual(least);
  });
});
