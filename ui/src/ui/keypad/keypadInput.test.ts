import { describe, expect, it } from 'vitest';
import { displayKeypadValue, pressKey, type KeypadKey, type KeypadRules } from './keypadInput';

const whole: KeypadRules = { maxLength: 6, decimals: 0 };
const kilos: KeypadRules = { maxLength: 7, decimals: 3 };
const pin: KeypadRules = { maxLength: 4, decimals: 0, code: true };

const type = (keys: KeypadKey[], rules: KeypadRules, from = '') =>
  keys.reduce((value, key) => pressKey(value, key, rules), from);

// A value the screen put there: the first key is pressed replacing it, the rest while typing.
const typeOver = (keys: KeypadKey[], rules: KeypadRules, from: string) =>
  keys.reduce((value, key, index) => pressKey(value, key, rules, index === 0), from);

describe('keypad input', () => {
  it.each<[string, KeypadKey[], KeypadRules, string, string?]>([
    ['digits append', ['1', '5', '0'], whole, '150'],
    ['a leading zero is replaced', ['0', '0', '7'], whole, '7'],
    ['a lone zero stays', ['0'], whole, '0'],
    ['a code keeps its leading zeros', ['0', '0', '0', '7'], pin, '0007'],
    ['a code stops at its length', ['0', '1', '2', '3', '4'], pin, '0123'],
    ['digits stop at the length limit', ['1', '2', '3', '4', '5', '6', '7'], whole, '123456'],
    ['no comma without decimals', ['1', 'decimal', '5'], whole, '15'],
    ['the comma on an empty value starts with zero', ['decimal', '5'], kilos, '0.5'],
    ['one comma only', ['1', 'decimal', 'decimal', '2'], kilos, '1.2'],
    ['decimals stop at their count', ['1', 'decimal', '2', '5', '0', '1'], kilos, '1.250'],
    ['a zero after the comma is kept', ['decimal', '0', '5'], kilos, '0.05'],
    ['the comma is refused when it would pass the limit', ['1', '2', '3', '4', '5', '6', '7', 'decimal'], kilos, '1234567'],
    ['backspace removes the last character', ['1', 'decimal', '5', 'backspace'], kilos, '1.'],
    ['backspace on empty stays empty', ['backspace'], whole, ''],
    ['clear empties', ['9', '9', 'clear'], whole, ''],
    ['typing continues a value already typed', ['5'], kilos, '2.55', '2.5'],
  ])('%s', (_name, keys, rules, expected, from) => {
    expect(type(keys, rules, from)).toBe(expected);
  });

  it.each<[string, KeypadKey[], KeypadRules, string, string]>([
    ['a digit replaces a quantity, the next appends', ['3', '5'], kilos, '1', '35'],
    ['a digit replaces a price', ['1', '2', '0', '0', '0'], whole, '11000', '12000'],
    ['the comma replaces with a fraction', ['decimal', '5'], kilos, '2', '0.5'],
    ['a zero replaces, and the next digit takes its place', ['0', '7'], whole, '22401', '7'],
    ['backspace edits the value shown', ['backspace', '5'], whole, '22401', '22405'],
    ['clear empties it', ['clear', '4'], whole, '22401', '4'],
    ['a replacing digit still honours the decimals', ['4'], { maxLength: 6, decimals: 0 }, '1.25', '4'],
  ])('typing over a given value: %s', (_name, keys, rules, from, expected) => {
    expect(typeOver(keys, rules, from)).toBe(expected);
  });

  it('shows the value with a comma', () => {
    expect(displayKeypadValue('1.250')).toBe('1,250');
  });
});
