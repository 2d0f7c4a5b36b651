import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { tokensStylesheet, tokenVariables } from './tokens';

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
