import { useState } from 'react';
import { acceptedCurrencies, BASE_CURRENCY, cleanAmountText, currencyName, formatMoney, parseAmountText, type CurrencyCode, type CurrencyConfig } from '../../domain/money/currency';
import { cashCount, differenceText, shiftDialogHint, type CashCount } from '../../domain/shift/cashCount';
import { formatPerCurrency } from '../../domain/shift/currencyFigures';
import { cashDifference } from '../../domain/shift/shiftCash';
import type { CashByCurrency } from '../../domain/shift/shiftRecord';
import { Button, Dialog, NumericKeypad } from '../../ui';

export interface CashCountDialogProps {
  kind: 'open' | 'close';
  config: CurrencyConfig;
  // Closing: what the drawer should hold, per currency (expectedShiftCash).
  expected: CashByCurrency | null;
  onSubmit: (count: CashCount) => Promise<void>;
  onClose: () => void;
}

// The drawer count at the start or the end of a shift, one card per currency the till takes.
export function CashCountDialog({ kind, config, expected, onSubmit, onClose }: CashCountDialogProps) {
  const currencies = acceptedCurrencies(config);
  const [texts, setTexts] = useState<Partial<Record<CurrencyCode, string>>>({});
  const [active, setActive] = useState<CurrencyCode>(currencies[0] ?? BASE_CURRENCY);
  const several = currencies.length > 1;
  const title = kind === 'open' ? 'Открыть смену' : 'Закрыть смену';

  const set = (currency: CurrencyCode, text: string) => setTexts((current) => ({ ...current, [currency]: cleanAmountText(text, currency) }));
  const counted: CashByCurrency = {};
  for (const currency of currencies) {
    counted[currency] = parseAmountText(texts[currency] ?? '', currency);
  }
  const submit = () => onSubmit(cashCount(counted, config));
  // Shown per card once its count is typed, so the cashier sees a surplus or a shortage before closing.
  const difference = kind === 'close' && expected ? cashDifference(expected, counted) : null;

  return (
    <Dialog
      open
      title={title}
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant={kind === 'open' ? 'primary' : 'danger'} onPress={submit}>
            {title}
          </Button>
        </>
      }
    >
      <div className="shift-dialog">
        <div className="shift-dialog__main">
          <p className="shift-dialog__hint">{shiftDialogHint(kind, several)}</p>
          {kind === 'close' && expected && (
            <p className="shift-dialog__expected tabular">
              Ожидаемые наличные: {formatPerCurrency(expected, currencies)}
            </p>
          )}
          <div className="shift-dialog__cards">
            {currencies.map((currency) => (
              <div key={currency} className={currency === active ? 'cash-card cash-card--active' : 'cash-card'}>
                <div className="cash-card__head">
                  <strong>{currencyName(currency)}</strong>
                  <span className="cash-card__code">{currency}</span>
                  {currency === config.baseCurrency && <span className="cash-card__mark">Основная</span>}
                </div>
                <label className="cash-card__field">
                  <span>{kind === 'open' ? 'Наличные на начало смены' : 'Наличные на конец смены'}</span>
                  <input
                    inputMode="decimal"
                    className="cash-card__input tabular"
                    value={texts[currency] ?? ''}
                    placeholder="0"
                    onFocus={() => setActive(currency)}
                    onChange={(event) => set(currency, event.target.value)}
                  />
                </label>
                {kind === 'close' && expected && (
                  <span className="cash-card__expected tabular">Ожидается {formatMoney(expected[currency] ?? 0, currency)}</span>
                )}
                {difference && (texts[currency] ?? '') !== '' && <CountDifference amount={difference[currency] ?? 0} currency={currency} />}
              </div>
            ))}
          </div>
        </div>
        <NumericKeypad
          label={`Сумма, ${active}`}
          value={texts[active] ?? ''}
          decimals={active === BASE_CURRENCY ? 0 : 2}
          maxLength={15}
          backspaceLabel="Удалить цифру"
          onChange={(text) => set(active, text)}
        />
      </div>
    </Dialog>
  );
}

function CountDifference({ amount, currency }: { amount: number; currency: CurrencyCode }) {
  const { kind, text } = differenceText(amount, currency);
  return (
    <span className={`cash-card__difference cash-card__difference--${kind} tabular`} role="status">
      {text}
    </span>
  );
}
