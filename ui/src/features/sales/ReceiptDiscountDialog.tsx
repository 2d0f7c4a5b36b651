import { useState } from 'react';
import { formatSum } from '../../domain/money/money';
import { clampReceiptDiscount, discountFromPercent, percentFromDiscount, receiptDiscountMaximum } from '../../domain/pricing/discounts';
import { useApplyReceiptDiscount, useCart } from '../../core/selling';
import { Button, Dialog, NumericKeypad, useToast } from '../../ui';

type Mode = 'amount' | 'percent';

// "Скидка на чек": an amount in sum or a percent of the lines, never more than the lines.
export function ReceiptDiscountDialog({ onClose }: { onClose: () => void }) {
  const applyDiscount = useApplyReceiptDiscount();
  const toast = useToast();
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

  const apply = async () => {
    const refusal = await applyDiscount(amount);
    if (refusal) {
      toast.error(refusal.text, { title: refusal.title });
      return;
    }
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
              {option === 'amount' ? 'сум' : '%'}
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
