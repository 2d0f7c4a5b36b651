import type { ReactNode } from 'react';
import './chip.css';

export interface ChoiceChipProps {
  // A tab of a filter row (categories) or one option of a radio group (period, currency).
  role: 'tab' | 'radio';
  active: boolean;
  onSelect: () => void;
  children: ReactNode;
}

// A round touch-sized choice; the chosen one is filled.
export function ChoiceChip({ role, active, onSelect, children }: ChoiceChipProps) {
  const state = role === 'tab' ? { 'aria-selected': active } : { 'aria-checked': active };
  return (
    <button type="button" role={role} {...state} className={active ? 'chip chip--active' : 'chip'} onClick={onSelect}>
      {children}
    </button>
  );
}
