import { Minus, Plus, Trash2 } from 'lucide-react';
import { memo } from 'react';
import { canIncrease, lineDiscountApplied, lineNet, type CartLine } from '../../domain/cart/cartLine';
import { giftLabel } from '../../domain/loyalty/bundleGifts';
import { formatQuantity, formatSum } from '../../domain/money/money';

export interface ReceiptLineRowProps {
  line: CartLine;
  selected: boolean;
  // The most "+" may reach, or null for no limit (services, negative stock allowed).
  cap: number | null;
  onQty: (id: string, qty: number) => void;
  onEdit: (id: string) => void;
  onRemove: (id: string) => Promise<boolean>;
}

export const ReceiptLineRow = memo(function ReceiptLineRow({ line, selected, cap, onQty, onEdit, onRemove }: ReceiptLineRowProps) {
  const discount = lineDiscountApplied(line);
  const gift = giftLabel(line);
  const fixedQty = line.type === 'bouquet';
  return (
    <li className={selected ? 'receipt-line receipt-line--selected' : 'receipt-line'} data-line-id={line.id}>
      <button type="button" className="receipt-line__main" onClick={() => onEdit(line.id)} aria-label={`Изменить позицию ${line.name}`}>
        <span className="receipt-line__name">{line.name}</span>
        <span className="receipt-line__detail tabular">
          {formatSum(line.price)} × {formatQuantity(line.qty)}
          {gift !== null && <span className="receipt-line__discount"> · {gift}</span>}
          {discount > 0 && <span className="receipt-line__discount"> · скидка {formatSum(discount)}</span>}
        </span>
      </button>
      <div className="receipt-line__qty">
        <button
          type="button"
          className="icon-button"
          aria-label={`Меньше: ${line.name}`}
          disabled={fixedQty || line.qty <= 1}
          onClick={() => onQty(line.id, line.qty - 1)}
        >
          <Minus aria-hidden="true" size={20} />
        </button>
        <span className="receipt-line__count tabular" aria-label="Количество">
          {formatQuantity(line.qty)}
        </span>
        <button
          type="button"
          className="icon-button"
          aria-label={`Больше: ${line.name}`}
          disabled={fixedQty || !canIncrease(line.qty, cap)}
          onClick={() => onQty(line.id, line.qty + 1)}
        >
          <Plus aria-hidden="true" size={20} />
        </button>
      </div>
      <span className="receipt-line__total tabular">{formatSum(lineNet(line))}</span>
      <button type="button" className="icon-button icon-button--danger" aria-label={`Удалить ${line.name}`} onClick={() => void onRemove(line.id)}>
        <Trash2 aria-hidden="true" size={20} />
      </button>
    </li>
  );
});
