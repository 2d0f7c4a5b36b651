import { useEffect, useRef } from 'react';

const TEXT_FIELDS = 'input, textarea, select, [contenteditable="true"], [role="menu"], [role="dialog"], [role="alertdialog"]';

// Digits, Backspace and Delete from a physical keyboard type the PIN wherever focus is, except in
// a text field or while a menu or dialog is open.
export function usePinKeyboard(pin: string, onChange: (next: string) => void, enabled: boolean) {
  const latest = useRef({ pin, onChange });
  useEffect(() => {
    latest.current = { pin, onChange };
  });

  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest(TEXT_FIELDS) || document.querySelector('[role="dialog"], [role="alertdialog"], [role="menu"]')) return;
      const { pin: current, onChange: change } = latest.current;
      const digit = /^(Digit|Numpad)([0-9])$/.exec(event.code)?.[2] ?? (/^[0-9]$/.test(event.key) ? event.key : null);
      if (digit !== null) {
        event.preventDefault();
        change(current + digit);
      } else if (event.key === 'Backspace') {
        event.preventDefault();
        change(current.slice(0, -1));
      } else if (event.key === 'Delete') {
        event.preventDefault();
        change('');
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [enabled]);
}
