import { formatSum } from '../../domain/money/money';
import { useCart, useCartTotals } from '../../core/selling';
import { ConfirmDialog } from '../../ui';

export interface ClearReceiptDialogProps {
  open: boolean;
  onConfirm: () => void;
  onClose: () => void;
}

export function ClearReceiptDialog({ open, onConfirm, onClose }: ClearReceiptDialogProps) {
  const count = useCart((state) => state.items.length);
  const total = useCartTotals().receiptTotal;
  return (
    <ConfirmDialog open={open} title="Очистить чек?" confirmLabel="Очистить" onConfirm={onConfirm} onClose={onClose}>
      {`Из чека будут удалены все позиции (${count}) на ${formatSum(total)}.`}
    </ConfirmDialog>
  );
}
