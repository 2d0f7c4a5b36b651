import type { DeviceSettings } from '../settings/deviceSettings';

// How the device settings dress the document: light or dark, the button size and a custom
// accent. The stylesheet reads the attributes; the accent arrives as style variables.

export type LookSettings = Pick<DeviceSettings, 'theme' | 'buttonSize' | 'paletteAccent'>;

export interface DocumentLook {
  theme: 'light' | 'dark';
  buttonSize: 'large' | 'normal';
  // Style variables of a custom accent, or null for the palette's own.
  accent: Record<string, string> | null;
}

export const ACCENT_VARIABLES = [
  '--pos-primary',
  '--pos-primary-dark',
  '--pos-primary-light',
  '--pos-nav-active-bg',
  '--pos-nav-active-text',
  '--pos-nav-active-accent',
] as const;

type Rgb = [number, number, number];

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

function parseHex(colour: string): Rgb | null {
  if (!HEX_COLOUR.test(colour)) return null;
  const value = Number.parseInt(colour.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

const clamp = (channel: number) => Math.min(255, Math.max(0, Math.round(channel)));
const towardsWhite = (rgb: Rgb, f: number): Rgb => rgb.map((c) => clamp(c + (255 - c) * f)) as Rgb;
const towardsBlack = (rgb: Rgb, f: number): Rgb => rgb.map((c) => clamp(c - c * f)) as Rgb;
const hex = (rgb: Rgb) => '#' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase();
const withOpacity = (rgb: Rgb, alpha: number) => `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${alpha})`;
const luminance = ([r, g, b]: Rgb) => (0.299 * r + 0.587 * g + 0.114 * b) / 255;

// A dark accent would vanish on the dark theme's surfaces, so it is lightened there first.
export function accentVariables(colour: string, theme: 'light' | 'dark'): Record<string, string> | null {
  const parsed = parseHex(colour.trim());
  if (!parsed) return null;
  const dark = theme === 'dark';
  const accent = dark && luminance(parsed) < 0.55 ? towardsWhite(parsed, 0.28) : parsed;
  return {
    '--pos-primary': hex(accent),
    '--pos-primary-dark': hex(towardsBlack(accent, 0.16)),
    '--pos-primary-light': withOpacity(accent, dark ? 0.22 : 0.15),
    '--pos-nav-active-bg': withOpacity(accent, dark ? 0.26 : 0.16),
    '--pos-nav-active-text': hex(dark ? towardsWhite(accent, 0.35) : towardsBlack(accent, 0.2)),
    '--pos-nav-active-accent': hex(accent),
  };
}

export function documentLook(settings: LookSettings): DocumentLook {
  const theme = settings.theme === 'dark' ? 'dark' : 'light';
  return {
    theme,
    buttonSize: settings.buttonSize === 'normal' ? 'normal' : 'large',
    accent: accentVariables(settings.paletteAccent, theme),
  };
}

export function applyLook(root: HTMLElement, look: DocumentLook): void {
  root.dataset.theme = look.theme;
  root.classList.toggle('theme-dark', look.theme === 'dark');
  root.classList.toggle('theme-light', look.theme === 'light');
  root.classList.remove('theme-glass');
  root.dataset.buttonSize = look.buttonSize;
  if (look.accent) {
    for (const [name, value] of Object.entries(look.accent)) root.style.setProperty(name, value);
    root.dataset.accent = 'custom';
  } else {
    for (const name of ACCENT_VARIABLES) root.style.removeProperty(name);
    delete root.dataset.accent;
  }
}
