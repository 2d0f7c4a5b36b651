// The one source of the till's look. Stylesheets read these as CSS variables (--color-primary,
// --space-4, ...), generated from this object at build time; screens use no colour or size
// literal of their own. Numbers are pixels.
export const tokens = {
  color: {
    // The host window paints the same colour before the page loads.
    background: '#F5F8FC',
    surface: '#FFFFFF',
    surfaceSunken: '#EEF2F7',
    border: '#DCE3EC',
    text: '#1F2937',
    muted: '#64748B',
    onColor: '#FFFFFF',
    primary: '#3B82F6',
    primaryPressed: '#2563EB',
    primarySoft: '#DBEAFE',
    success: '#16A34A',
    successPressed: '#15803D',
    successSoft: '#DCFCE7',
    warning: '#F59E0B',
    warningStrong: '#F97316',
    warningSoft: '#FEF3C7',
    danger: '#EF4444',
    dangerPressed: '#DC2626',
    dangerSoft: '#FEE2E2',
    accent: '#8B5CF6',
    accentSoft: '#EDE9FE',
    // Behind text laid over a photo, so it stays readable on any picture.
    scrim: 'rgba(15, 23, 42, 0.55)',
    overlay: 'rgba(15, 23, 42, 0.45)',
    focusRing: 'rgba(59, 130, 246, 0.45)',
  },
  space: { 1: 4, 2: 8, 3: 12, 4: 16, 6: 24, 8: 32 },
  radius: { card: 12, control: 10, round: 999 },
  font: {
    family: "'Inter', 'DejaVu Sans', system-ui, sans-serif",
    size: { caption: 12, body: 14, emphasis: 16, section: 20, total: 28 },
    weight: { regular: '400', medium: '500', semibold: '600', bold: '700' },
    lineHeight: { tight: '1.2', normal: '1.45' },
  },
  // Smallest touch targets: fingers on the till, thumbs on a phone, and the keypad's keys.
  touch: { till: 48, phone: 44, key: 64 },
  shadow: {
    card: '0 1px 2px rgba(15, 23, 42, 0.06), 0 4px 12px rgba(15, 23, 42, 0.06)',
    raised: '0 12px 32px rgba(15, 23, 42, 0.18)',
  },
  motion: { fast: '120ms', normal: '200ms' },
  layer: { toast: '1100', dialog: '1000' },
} as const;

type TokenTree = { readonly [key: string]: string | number | TokenTree };

const kebab = (key: string) => key.replace(/[A-Z]/g, (letter) => '-' + letter.toLowerCase());

// Flattens the tree into CSS custom properties: tokens.color.primaryPressed becomes
// --color-primary-pressed.
export function tokenVariables(tree: TokenTree = tokens, prefix = '-'): Array<[string, string]> {
  return Object.entries(tree).flatMap(([key, value]) => {
    const name = prefix + '-' + kebab(key);
    if (typeof value === 'object') {
      return tokenVariables(value, name);
    }
    return [[name, typeof value === 'number' ? value + 'px' : value]];
  });
}

export function tokensStylesheet(): string {
  const lines = tokenVariables().map(([name, value]) => `  ${name}: ${value};`);
  return ':root {\n' + lines.join('\n') + '\n}\n';
}
