import { useState } from 'react';
import { setDiscount, setReceiptDetails } from '../../domain/cart/cart';
import { formatSum } from '../../domain/money/money';
import { clampReceiptDiscount, discountFromPercent, percentFromDiscount, receiptDiscountMaximum } from '../../domain/pricing/discounts';
import { browserIds, useCart, useCartStore } from '../../core/selling';
import { Button, Dialog, NumericKeypad } from '../../ui';

type Mode = 'amount' | 'percent';

// "Скидка на чек": an amount in sum or a percent of the lines, never more than the lines.
export function ReceiptDiscountDialog({ onClose }: { onClose: () => void }) {
  const store = useCartStore();
  const items = useCart((state) => state.items);
  const current = useCart((state) => state.discount);
  const maximum = receiptDiscountMaximum(items);
  const [mode, setMode] = useState<Mode>('amount');
  const [value, setValue] = useState(current > 0 ? String(current) : '');
  const typed = Number(value || '0');
  const amount = clampReceiptDiscount(mode === 'percent' ? discountFromPercent(maximum, typed) : typed, items);

  const switchMode = (next: Mode) => {
    if (next === mode) {
      return;
    }
    const converted = next === 'percent' ? percentFromDiscount(amount, maximum) : amount;
    setValue(converted > 0 ? String(converted) : '');
    setMode(next);
  };

  const apply = () => {
    store.getState().apply((state) => setReceiptDetails(setDiscount(state, amount), { manualReceiptDiscount: true }, browserIds));
    onClose();
  };

  return (
    <Dialog
      open
      title="Скидка на чек"
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={apply}>
            Применить
          </Button>
        </>
      }
    >
      <div className="discount-editor">
        <div className="segmented" role="radiogroup" aria-label="Как задать скидку">
          {(['amount', 'percent'] as const).map((option) => (
            <button
              key={option}
              type="button"
              role="radio"
              aria-checked={mode === option}
              className={mode === option ? 'segmented__option segmented__option--active' : 'segmented__option'}
              onClick={() => switchMode(option)}
            >
              {option === 'amount' ? "so'm" : '%'}
            </button>
          ))}
        </div>
        <output className="amount-display tabular" aria-label="Скидка">
          {mode === 'percent' ? `${value || '0'} %` : formatSum(typed)}
        </output>
        <NumericKeypad
          label="Скидка"
          value={value}
          maxLength={mode === 'percent' ? 3 : 12}
          onChange={(next) => setValue(mode === 'percent' && Number(next) > 100 ? '100' : next)}
        />
        <p className="discount-editor__result tabular">
          Скидка {formatSum(amount)} из {formatSum(maximum)}
        </p>
      </div>
    </Dialog>
  );
}
