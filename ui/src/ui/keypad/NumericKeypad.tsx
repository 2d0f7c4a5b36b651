import { Delete } from 'lucide-react';
import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { pressKey, type KeypadDigit, type KeypadKey } from './keypadInput';
import './keypad.css';

export interface NumericKeypadProps {
  value: string;
  onChange: (value: string) => void;
  maxLength?: number;
  // Digits after the comma; 0 (the default) hides the comma key.
  decimals?: number;
  disabled?: boolean;
  // Names what is being typed, for screen readers: "Сумма", "Количество".
  label: string;
  // "calculator": an amount, service keys down the right; "pin": a code typed digit by digit
  // (leading zeros kept) on a phone pad, service keys beside the 0.
  layout?: 'calculator' | 'pin';
  // Spoken names of the service keys, where the screen has its own words for them.
  backspaceLabel?: string;
  clearLabel?: string;
}

const DIGIT_ROWS: KeypadDigit[][] = [
  ['1', '2', '3'],
  ['4', '5', '6'],
  ['7', '8', '9'],
];

// Keys a physical keyboard may send while the keypad has focus.
const KEYBOARD: Record<string, KeypadKey> = {
  Backspace: 'backspace',
  Delete: 'clear',
  Escape: 'clear',
  ',': 'decimal',
  '.': 'decimal',
};

export function NumericKeypad({
  value,
  onChange,
  maxLength = 12,
  decimals = 0,
  disabled = false,
  label,
  layout = 'calculator',
  backspaceLabel = 'Стереть',
  clearLabel = 'Очистить',
}: NumericKeypadProps) {
  // The last value this keypad produced. Any other value came from the screen (the line's
  // quantity, the receipt's total), and the next key types over it rather than after it.
  const typed = useRef<string | null>(null);
  const press = (key: KeypadKey) => {
    const next = pressKey(value, key, { maxLength, decimals, code: layout === 'pin' }, typed.current !== value);
    typed.current = next;
    if (next !== value) {
      onChange(next);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const key = /^[0-9]$/.test(event.key) ? (event.key as KeypadDigit) : KEYBOARD[event.key];
    if (key && !disabled) {
      event.preventDefault();
      press(key);
    }
  };

  const key = (keyName: KeypadKey, content: ReactNode, extra: { name?: string; className?: string } = {}) => (
    <button
      key={keyName}
      type="button"
      className={['keypad__key', extra.className].filter(Boolean).join(' ')}
      aria-label={extra.name}
      disabled={disabled}
      onClick={() => press(keyName)}
    >
      {content}
    </button>
  );

  return (
    <div
      className={['keypad', decimals > 0 && 'keypad--decimal', layout === 'pin' && 'keypad--pin'].filter(Boolean).join(' ')}
      role="group"
      aria-label={label}
      onKeyDown={onKeyDown}
    >
      {DIGIT_ROWS.flat().map((digit) => key(digit, digit))}
      {key('backspace', <Delete aria-hidden="true" size={26} />, {
        name: backspaceLabel,
        className: 'keypad__key--backspace keypad__key--service',
      })}
      {key('clear', 'C', { name: clearLabel, className: 'keypad__key--clear keypad__key--service' })}
      {key('0', '0', { className: 'keypad__key--zero' })}
      {decimals > 0 && key('decimal', ',', { name: 'Запятая', className: 'keypad__key--decimal' })}
    </div>
  );
}
