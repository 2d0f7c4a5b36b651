// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { accentVariables, applyLook, documentLook } from './theme';

describe('custom accent', () => {
  it.each([
    {
      case: 'light theme: used as given',
      colour: '#FF0000',
      theme: 'light' as const,
      want: ['#FF0000', '#D60000', 'rgba(255, 0, 0, 0.15)', 'rgba(255, 0, 0, 0.16)', '#CC0000', '#FF0000'],
    },
    {
      case: 'dark theme: a dark accent is lightened 28 % first',
      colour: '#ff0000',
      theme: 'dark' as const,
      want: ['#FF4747', '#D63C3C', 'rgba(255, 71, 71, 0.22)', 'rgba(255, 71, 71, 0.26)', '#FF8787', '#FF4747'],
    },
    {
      case: 'dark theme: a bright accent stays',
      colour: '#FFD700',
      theme: 'dark' as const,
      want: ['#FFD700', '#D6B500', 'rgba(255, 215, 0, 0.22)', 'rgba(255, 215, 0, 0.26)', '#FFE559', '#FFD700'],
    },
  ])('$case', ({ colour, theme, want }) => {
    expect(Object.values(accentVariables(colour, theme) ?? {})).toEqual(want);
  });

  it.each(['', 'red', '#12345', '#1234567', 'FF0000', '#GG0000'])('%j is no accent', (colour) => {
    expect(accentVariables(colour, 'light')).toBeNull();
  });
});

describe('applying the look to the document', () => {
  it('switches theme, button size and accent, and takes a removed accent back', () => {
    const root = document.createElement('html');
    root.classList.add('theme-glass', 'theme-light');

    applyLook(root, documentLook({ theme: 'dark', buttonSize: 'normal', paletteAccent: '#8B5CF6' }));
    expect(root.dataset).toMatchObject({ theme: 'dark', buttonSize: 'normal', accent: 'custom' });
    expect([...root.classList]).toEqual(['theme-dark']);
    expect(root.style.getPropertyValue('--pos-primary')).toBe('#AB8AF9');

    applyLook(root, documentLook({ theme: 'light', buttonSize: 'large', paletteAccent: 'not a colour' }));
    expect(root.dataset).toMatchObject({ theme: 'light', buttonSize: 'large' });
    expect(root.dataset.accent).toBeUndefined();
    expect([...root.classList]).toEqual(['theme-light']);
    expect(root.style.getPropertyValue('--pos-primary')).toBe('');
    expect(root.style.getPropertyValue('--pos-nav-active-bg')).toBe('');
  });
});
