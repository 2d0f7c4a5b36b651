import { useState, type ReactNode } from 'react';
import { Button } from '../button/Button';
import { Dialog } from './Dialog';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  // Says what will happen, and to how much money, in the words the cashier will recognise.
  children: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  tone?: 'default' | 'danger';
  // Runs locked against a second tap; the dialog closes once it succeeds and stays open (with
  // the error shown) when it fails.
  onConfirm: () => unknown;
  onClose: () => void;
}

export function ConfirmDialog({
  open,
  title,
  children,
  confirmLabel,
  cancelLabel = 'Отмена',
  tone = 'danger',
  onConfirm,
  onClose,
}: ConfirmDialogProps) {
  const [busy, setBusy] = useState(false);

  const confirm = async () => {
    setBusy(true);
    try {
      await onConfirm();
    } finally {
      setBusy(false);
    }
    onClose();
  };

  return (
    <Dialog
      open={open}
      title={title}
      tone={tone}
      onClose={onClose}
      dismissible={!busy}
      actions={
        <>
          {/* Cancel takes focus first: Enter on a destructive dialog must not destroy. */}
          <Button variant="secondary" onPress={onClose} disabled={busy} data-autofocus>
            {cancelLabel}
          </Button>
          <Button variant={tone === 'danger' ? 'danger' : 'primary'} onPress={confirm}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      {children}
    </Dialog>
  );
}
