import { describe, expect, it } from 'vitest';
import { dotHeightFor, labelDotWidth, mmToCssPx, receiptCssWidth, receiptDotWidth } from './dotWidth';

describe('printer geometry', () => {
  it.each([
    [58, 384, 181],
    [80, 576, 272],
    [100, 576, 272],
    [undefined, 576, 272],
  ])('a %s mm receipt is laid out %s dots wide from %s CSS pixels', (paper, dots, css) => {
    expect(receiptDotWidth(paper)).toBe(dots);
    expect(receiptCssWidth(paper)).toBe(css);
  });

  it('a 58 × 40 mm label: 219.2 × 151.2 CSS pixels, not rounded, to 464 × 320 dots', () => {
    const cssWidth = mmToCssPx(58);
    const cssHeight = mmToCssPx(40);
    expect(cssWidth).toBeCloseTo(219.21, 2);
    expect(cssHeight).toBeCloseTo(151.18, 2);
    expect(labelDotWidth(58)).toBe(464);
    expect(dotHeightFor(cssHeight, labelDotWidth(58), cssWidth)).toBe(320);
  });

  it.each([
    [40, 320], // 319.7 → 320, already a multiple of 8
    [31, 248], // 247.8 → 248
    [38.5, 304], // 307.7 → 308 → down to 304
    [0.5, 8], // never below one byte of dots
  ])('a %s mm label is %s dots wide (a multiple of 8)', (mm, dots) => {
    expect(labelDotWidth(mm)).toBe(dots);
  });

  it('keeps a size of at least one', () => {
    expect(mmToCssPx(0)).toBe(1);
    expect(dotHeightFor(0, 384, 181)).toBe(1);
  });
});
