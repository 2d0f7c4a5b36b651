import { useEffect, useRef } from 'react';

export interface PaymentKeys {
  // F6: the whole receipt in cash, at once.
  payCash: () => void;
  // F8: the split-payment window.
  openSplit: () => void;
}

// The till's pay keys. They act only while the sales screen has nothing open over it: a dialog
// of any kind (the customer picker, a line editor) keeps them to itself.
export function usePaymentKeys(active: boolean, keys: PaymentKeys) {
  const latest = useRef(keys);
  useEffect(() => {
    latest.current = keys;
  });

  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if ((event.key !== 'F6' && event.key !== 'F8') || event.repeat || document.querySelector('[aria-modal="true"]')) return;
      event.preventDefault();
      if (event.key === 'F6') latest.current.payCash();
      else latest.current.openSplit();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [active]);
}
