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
    // Text and icons on a soft tint of the same colour (an active navigation item, a status chip).
    primaryStrong: '#1D4ED8',
    success: '#16A34A',
    successPressed: '#15803D',
    successSoft: '#DCFCE7',
    successStrong: '#15803D',
    warning: '#F59E0B',
    warningStrong: '#F97316',
    warningSoft: '#FEF3C7',
    // Orange is a tone, not a text colour: on its soft tint it needs the deeper amber.
    warningText: '#B45309',
    danger: '#EF4444',
    dangerPressed: '#DC2626',
    dangerSoft: '#FEE2E2',
    dangerStrong: '#B91C1C',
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

type ColorName = keyof typeof tokens.color;

// The dark theme replaces the colours only; sizes, type and motion stay. Soft tints become deep
// ones and the "strong" text colours turn light, so every pairing a screen uses in the light
// theme (text on surface, strong on soft, on-colour on a filled button) stays readable.
export const darkColors: Record<ColorName, string> = {
  background: '#0F172A',
  surface: '#1E293B',
  surfaceSunken: '#273449',
  border: '#364559',
  text: '#E5EAF1',
  muted: '#A3B1C4',
  onColor: '#FFFFFF',
  primary: '#3B82F6',
  primaryPressed: '#2563EB',
  primarySoft: '#1D3558',
  primaryStrong: '#93C5FD',
  success: '#22A55A',
  successPressed: '#15803D',
  successSoft: '#153A2A',
  successStrong: '#86EFAC',
  warning: '#F59E0B',
  warningStrong: '#FDBA74',
  warningSoft: '#3E2F14',
  warningText: '#FDBA74',
  danger: '#EF4444',
  dangerPressed: '#DC2626',
  dangerSoft: '#421E24',
  dangerStrong: '#FCA5A5',
  accent: '#A78BFA',
  accentSoft: '#2F2754',
  scrim: 'rgba(2, 6, 23, 0.6)',
  overlay: 'rgba(2, 6, 23, 0.65)',
  focusRing: 'rgba(96, 165, 250, 0.55)',
};

// A custom accent of the device settings arrives as the --pos-* variables the theme sets on the
// root; the palette's primary colours follow them.
const CUSTOM_ACCENT: Array<[string, string]> = [
  ['--color-primary', 'var(--pos-primary)'],
  ['--color-primary-pressed', 'var(--pos-primary-dark)'],
  ['--color-primary-soft', 'var(--pos-primary-light)'],
  ['--color-primary-strong', 'var(--pos-nav-active-text)'],
];

// "normal" buttons for a till used with a mouse; "large" (the default) keeps the touch sizes.
const NORMAL_BUTTONS: Array<[string, string]> = [
  ['--touch-till', '44px'],
  ['--touch-key', '56px'],
];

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

const block = (selector: string, variables: Array<[string, string]>) =>
  selector + ' {\n' + variables.map(([name, value]) => `  ${name}: ${value};`).join('\n') + '\n}\n';

export function tokensStylesheet(): string {
  return [
    block(':root', tokenVariables()),
    block(":root[data-theme='dark']", tokenVariables({ color: darkColors })),
    block(":root[data-accent='custom']", CUSTOM_ACCENT),
    block(":root[data-button-size='normal']", NORMAL_BUTTONS),
  ].join('');
}
