import { useState } from 'react';
import type { AmountDraft } from '../../domain/checkout/splitAmount';
import { currencyDecimals, formatMoney } from '../../domain/money/currency';
import { Button, Dialog, NumericKeypad, pressKey, type KeypadKey } from '../../ui';

export interface AmountDialogProps {
  title: string;
  draft: AmountDraft;
  // What the save refused with, if it did.
  onSave: (amount: number) => string | null;
  onClose: () => void;
}

const KEYS: Record<string, KeypadKey> = { Backspace: 'backspace', Delete: 'clear' };

// One method's amount, typed on its own: the split window and every phone pay this way.
export function AmountDialog({ title, draft, onSave, onClose }: AmountDialogProps) {
  const line = draft.state.lines[draft.index];
  const currency = line?.currency ?? 'UZS';
  const [typed, setTyped] = useState(draft.isNew ? '' : String(line?.amount ?? ''));
  const decimals = currencyDecimals(currency);
  const [error, setError] = useState<string | null>(null);

  const type = (text: string) => {
    setTyped(text);
    setError(null);
  };
  const save = () => {
    const refusal = onSave(Number(typed || '0'));
    if (refusal) setError(refusal);
  };

  return (
    <Dialog
      open
      title={title}
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={save}>
            {draft.isNew ? 'Сохранить' : 'Сохранить изменения'}
          </Button>
        </>
      }
    >
      <div
        className="amount-dialog"
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            save();
            return;
          }
          // The keypad handles its own keys; the rest of the dialog passes digits to it.
          const key = /^[0-9]$/.test(event.key) ? (event.key as KeypadKey) : KEYS[event.key];
          if (key && !event.defaultPrevented) {
            event.preventDefault();
            type(pressKey(typed, key, { maxLength: 12, decimals }));
          }
        }}
      >
        <div className="amount-dialog__field">
          <span>Сумма этим способом</span>
          <output className="amount-dialog__value tabular" tabIndex={0} data-autofocus aria-live="polite">
            {formatMoney(Number(typed || '0'), currency)}
          </output>
        </div>
        <p className="amount-dialog__limit">
          {draft.limit === null ? draft.limitLabel : `${draft.limitLabel}: ${formatMoney(draft.limit, currency)}`}
        </p>
        {error && (
          <p className="amount-dialog__error" role="alert">
            {error}
          </p>
        )}
        <Button onPress={() => type(String(draft.rest))} disabled={draft.rest <= 0}>
          Подставить весь остаток
        </Button>
        <NumericKeypad label="Сумма этим способом" value={typed} maxLength={12} decimals={decimals} onChange={type} />
      </div>
    </Dialog>
  );
}
