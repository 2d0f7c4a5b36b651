import { ChevronUp } from 'lucide-react';
import { formatSum } from '../../domain/money/money';
import { useCart, useCartTotals, usePricesConfirmed } from '../../core/selling';
import { Button } from '../../ui';

export interface ReceiptSheetBarProps {
  sheetOpen: boolean;
  onToggle: () => void;
  onPay: () => void;
}

// The phone's bar under the catalog: the receipt's size and total, opening the receipt sheet.
export function ReceiptSheetBar({ sheetOpen, onToggle, onPay }: ReceiptSheetBarProps) {
  const count = useCart((state) => state.items.length);
  const total = useCartTotals().receiptTotal;
  const pricesConfirmed = usePricesConfirmed();
  return (
    <div className="sales__sheet-bar">
      <button type="button" className="sales__sheet-toggle" aria-expanded={sheetOpen} onClick={onToggle}>
        <ChevronUp aria-hidden="true" size={20} className="sales__sheet-chevron" />
        <span>{count === 0 ? 'Чек пуст' : `Чек · ${count} поз.`}</span>
        <span className="tabular sales__sheet-total">{formatSum(total)}</span>
      </button>
      <Button variant="primary" disabled={count === 0 || total <= 0 || !pricesConfirmed} onPress={onPay}>
        К оплате
      </Button>
    </div>
  );
}
