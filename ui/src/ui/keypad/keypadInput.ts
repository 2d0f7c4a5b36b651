export type KeypadDigit = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9';
export type KeypadKey = KeypadDigit | 'decimal' | 'backspace' | 'clear';

export interface KeypadRules {
  // Longest value, separator included.
  maxLength: number;
  // Digits allowed after the separator; 0 means whole numbers only.
  decimals: number;
  // A code (a PIN) keeps every digit as typed, leading zeros too; an amount drops them.
  code?: boolean;
}

// The value is kept with a dot, as Number() reads it; screens show it with a comma.
export const DECIMAL_SEPARATOR = '.';

// What the value becomes after one key. A key that would make it malformed or too long leaves
// it as it was, so a stray tap never produces an amount "007", "1..5" or one decimal too many.
// `replacing` is true while the value shown was put there by the screen and not typed: as on a
// till or a calculator, the first digit or comma then starts a new value instead of extending the
// old one (quantity 1 and key 3 is 3, not 13); backspace still edits what is shown.
export function pressKey(value: string, key: KeypadKey, rules: KeypadRules, replacing = false): string {
  if (replacing && (key === 'decimal' || /^[0-9]$/.test(key))) {
    return pressKey('', key, rules);
  }
  switch (key) {
    case 'clear':
      return '';
    case 'backspace':
      return value.slice(0, -1);
    case 'decimal':
      if (rules.decimals <= 0 || value.includes(DECIMAL_SEPARATOR)) {
        return value;
      }
      return withinLength(value, (value || '0') + DECIMAL_SEPARATOR, rules);
    default:
      return typeDigit(value, key, rules);
  }
}

function typeDigit(value: string, digit: KeypadDigit, rules: KeypadRules): string {
  if (value === '0' && !rules.code) {
    return digit;
  }
  const separator = value.indexOf(DECIMAL_SEPARATOR);
  if (separator >= 0 && value.length - separator - 1 >= rules.decimals) {
    return value;
  }
  return withinLength(value, value + digit, rules);
}

function withinLength(value: string, next: string, rules: KeypadRules): string {
  return next.length <= rules.maxLength ? next : value;
}

export function displayKeypadValue(value: string): string {
  return value.replace(DECIMAL_SEPARATOR, ',');
}
