import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { focusableWithin } from './focusable';
import './dialog.css';

export interface DialogProps {
  open: boolean;
  title: string;
  children?: ReactNode;
  // The dialog's buttons, laid out at its foot.
  actions?: ReactNode;
  // Escape, a tap outside and the close request all land here.
  onClose: () => void;
  // False while the dialog's own work runs: it cannot be dismissed half-way.
  dismissible?: boolean;
  tone?: 'default' | 'danger';
}

// A modal dialog: focus moves in (to the element marked data-autofocus, or the first control),
// stays inside while it is open and returns to where it was when it closes.
export function Dialog({
  open,
  title,
  children,
  actions,
  onClose,
  dismissible = true,
  tone = 'default',
}: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) {
      return;
    }
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const root = panel.current;
    if (root) {
      const first = root.querySelector<HTMLElement>('[data-autofocus]') ?? focusableWithin(root)[0] ?? root;
      first.focus();
    }
    return () => opener?.focus();
  }, [open]);

  if (!open) {
    return null;
  }

  const requestClose = () => {
    if (dismissible) {
      onClose();
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.stopPropagation();
      requestClose();
      return;
    }
    if (event.key === 'Tab' && panel.current) {
      keepTabInside(event, panel.current);
    }
  };

  return createPortal(
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) {
          requestClose();
        }
      }}
    >
      <div
        ref={panel}
        className={`dialog dialog--${tone}`}
        role={tone === 'danger' ? 'alertdialog' : 'dialog'}
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <h2 id={titleId} className="dialog__title">
          {title}
        </h2>
        {children !== undefined && <div className="dialog__body">{children}</div>}
        {actions !== undefined && <div className="dialog__actions">{actions}</div>}
      </div>
    </div>,
    document.body,
  );
}

function keepTabInside(event: KeyboardEvent, root: HTMLElement) {
  const items = focusableWithin(root);
  const first = items[0];
  const last = items[items.length - 1];
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === root)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}
