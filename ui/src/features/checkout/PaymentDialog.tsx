import { Trash2 } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { cartTotals } from '../../domain/cart/cart';
import type { Customer } from '../../domain/customer/customer';
import { firstCashMethod, type PaymentMethod } from '../../domain/checkout/paymentMethods';
import { BONUS_KIND, DEBT_KIND, isBonusPayment, isDebtPayment, kindOfMethod, paymentAmountFor, type PaymentContext, type PaymentKind } from '../../domain/checkout/paymentLine';
import {
  NO_BONUS,
  canSubmitPayment,
  chooseMethod,
  openPaymentWindow,
  paymentSubmission,
  paymentSummary,
  removePaymentLine,
  setLineAmount,
  submitLabel,
  type PaymentWindowState,
} from '../../domain/checkout/paymentWindow';
import { convertPaymentLines } from '../../domain/checkout/paymentCurrency';
import { openAmountDraft, saveAmountDraft, type AmountDraft } from '../../domain/checkout/splitAmount';
import { acceptedCurrencies, currencyDecimals, formatMoney, type CurrencyCode } from '../../domain/money/currency';
import { formatSum } from '../../domain/money/money';
import { amountAfterPercent, percentFromAmountAfter } from '../../domain/pricing/discounts';
import { narrowViewportNow } from '../../core/shell/currentDevice';
import {
  useApplyReceiptDiscount,
  useCart,
  useCartStore,
  useCartTotals,
  useCurrencyConfig,
  useCurrentShift,
  useCustomerNeed,
  usePaymentMethods,
  useTill,
  type CheckoutSlotProps,
} from '../../core/selling';
import { Button, ChoiceChip, Dialog, NumericKeypad, Spinner, TextField, pressKey, useToast, type KeypadKey } from '../../ui';
import { AmountDialog } from './AmountDialog';
import { methodIcon } from './methodIcon';
import { fundsOf, paymentContext } from './paymentContext';
import { useSaleSubmit } from './useSaleSubmit';
import './checkout.css';

const AMOUNT_KEYS: Record<string, KeypadKey> = { Backspace: 'backspace', Delete: 'clear' };

// The payment window: every method the shop takes, split payments, change, and "Провести".
export function PaymentDialog({ split, onClose }: CheckoutSlotProps) {
  const till = useTill();
  const toast = useToast();
  const config = useCurrencyConfig();
  const methods = usePaymentMethods();
  const shift = useCurrentShift(till);
  const items = useCart((state) => state.items);
  const totals = useCartTotals();
  const customer = useCart((state) => state.customer);
  const submit = useSaleSubmit(till, config, shift.data);

  const cart = useCartStore();
  const askCustomer = useCustomerNeed((need) => need.ask);

  const context: PaymentContext = useMemo(() => paymentContext(config, items, totals), [config, items, totals]);
  const funds = fundsOf(customer);

  const [stored, setState] = useState<PaymentWindowState | null>(null);
  const [typed, setTyped] = useState('');
  const [busy, setBusy] = useState(false);
  const applyReceiptDiscount = useApplyReceiptDiscount();
  // The window's own discount: against the total before any receipt discount.
  const reference = totals.itemsTotal + totals.deliveryAmount;
  const [percentText, setPercentText] = useState('');
  const [afterText, setAfterText] = useState('');
  const [noPrint, setNoPrint] = useState(false);
  // Split mode and phones take each method's amount in a dialog of its own.
  const byDialog = split || narrowViewportNow();
  const [amountDraft, setAmountDraft] = useState<{ title: string; draft: AmountDraft } | null>(null);

  // "Валюта оплаты" in multi-currency mode: new lines are in it, and choosing it converts the lines.
  const [payCurrency, setPayCurrency] = useState<CurrencyCode>(config.salesCurrency);

  const list = methods.data;
  // Until the cashier touches it, the window shows its opening state for the methods loaded.
  const first = list ? firstCashMethod(list) : undefined;
  const state =
    stored ?? (list ? openPaymentWindow({ splitMode: split, initial: first ? kindOfMethod(first) : null, currency: payCurrency }, context) : null);

  // For a payment resumed after the customer picker: the lines as they are by then.
  const latest = useRef(state);
  useEffect(() => {
    latest.current = state;
  });

  const kinds: PaymentKind[] = [...(list ?? []).map((method: PaymentMethod) => kindOfMethod(method)), BONUS_KIND, DEBT_KIND];

  const apply = (from: PaymentWindowState, kind: PaymentKind, within: PaymentContext, withFunds: ReturnType<typeof fundsOf>) => {
    const result = chooseMethod(from, kind, payCurrency, within, withFunds);
    if (!result.ok) {
      toast.warning(result.text, { title: result.title });
      return;
    }
    setState({ ...result.state, typedAmount: null });
    setTyped('');
  };

  // Bonuses and credit need a customer: the picker opens over the window, and once a customer is
  // attached the window starts again from the receipt as it now stands (the customer's discount
  // may have changed the total) with the method the cashier chose.
  const waitForCustomer = (kind: PaymentKind) =>
    askCustomer({
      purpose: isBonusPayment(kind) ? 'bonus' : 'debt',
      resume: (picked: Customer) => {
        const now = cart.getState();
        const within = paymentContext(config, now.items, cartTotals(now));
        if (byDialog) {
          const current = latest.current;
          if (current) askAmount(current, kind, within, fundsOf(picked));
          return;
        }
        const opening = list ? openPaymentWindow({ splitMode: split, initial: first ? kindOfMethod(first) : null, currency: payCurrency }, within) : null;
        if (opening) apply(opening, kind, within, fundsOf(picked));
      },
      drop: onClose,
    });

  const askAmount = (from: PaymentWindowState, kind: PaymentKind, within: PaymentContext, withFunds: ReturnType<typeof fundsOf>) => {
    if (isBonusPayment(kind) && withFunds.bonusBalance <= 0) {
      toast.warning(NO_BONUS.text, { title: NO_BONUS.title });
      return;
    }
    setAmountDraft({ title: kind.methodLabel, draft: openAmountDraft(from, kind, payCurrency, within, withFunds) });
  };

  const saveAmount = (draft: AmountDraft, amount: number): string | null => {
    const saved = saveAmountDraft(draft, amount, context, funds);
    if (!saved.ok) return saved.error;
    setState(saved.state);
    setTyped('');
    setAmountDraft(null);
    return null;
  };

  const choose = (kind: PaymentKind) => {
    if (!state) return;
    if (!customer && (isBonusPayment(kind) || isDebtPayment(kind))) {
      waitForCustomer(kind);
      return;
    }
    if (byDialog) {
      askAmount(state, kind, context, funds);
      return;
    }
    apply({ ...state, typedAmount: typed === '' ? null : Number(typed) }, kind, context, funds);
  };

  const type = (text: string) => {
    if (!state || state.selectedIndex === null) return;
    setTyped(text);
    setState({ ...setLineAmount(state, state.selectedIndex, Number(text || '0'), context, funds), typedAmount: text === '' ? null : Number(text) });
  };

  const selectedLine = state && state.selectedIndex !== null ? state.lines[state.selectedIndex] : undefined;
  const typedDecimals = selectedLine ? currencyDecimals(selectedLine.currency) : 0;

  const changeCurrency = (currency: CurrencyCode) => {
    if (state) setState(convertPaymentLines(state, currency, context));
    setPayCurrency(currency);
    setTyped('');
  };

  const typeFromKeyboard = (event: KeyboardEvent<HTMLElement>) => {
    const key = /^[0-9]$/.test(event.key) ? (event.key as KeypadKey) : AMOUNT_KEYS[event.key];
    if (!key || busy) return;
    event.preventDefault();
    type(pressKey(typed, key, { maxLength: 12, decimals: typedDecimals }));
  };

  const summary = paymentSummary(state?.lines ?? [], context.total);
  const enabled = state !== null && canSubmitPayment(state, context, { hasReceiptLines: items.length > 0, busy });

  const typePercent = (text: string) => {
    const cleaned = text.replace(',', '.').replace(/[^\d.]/g, '');
    if (!/^\d{0,3}(\.\d{0,2})?$/.test(cleaned) || Number(cleaned) > 100) return;
    setPercentText(cleaned.replace('.', ','));
    setAfterText(cleaned === '' ? '' : String(amountAfterPercent(reference, Number(cleaned))));
  };

  const typeAfter = (text: string) => {
    const cleaned = text.replace(/\D/g, '').slice(0, 12);
    setAfterText(cleaned);
    setPercentText(cleaned === '' ? '' : String(percentFromAmountAfter(reference, Number(cleaned))).replace('.', ','));
  };

  const discountTotal = async () => {
    const refusal = await applyReceiptDiscount(Math.max(0, reference - Number(afterText)));
    if (refusal) {
      toast.error(refusal.text, { title: refusal.title });
      return;
    }
    // The payments start again from the new total.
    setState(null);
    setTyped('');
    setPercentText('');
    setAfterText('');
  };

  const pay = async () => {
    if (!state) return;
    setBusy(true);
    try {
      if ((await submit(paymentSubmission(state, context), { print: !noPrint, change: summary.change, currency: payCurrency })) === 'sold') {
        onClose();
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      title={split ? 'Разделение оплаты' : 'Оплата'}
      onClose={onClose}
      dismissible={!busy}
      actions={
        <>
          <Button onPress={onClose} disabled={busy}>
            Отмена
          </Button>
          <Button variant="success" size="large" disabled={!enabled} onPress={pay}>
            {state ? submitLabel(state, enabled, busy) : 'Провести'}
          </Button>
        </>
      }
    >
      <div className={byDialog ? 'payment payment--by-dialog' : 'payment'}>
        <div className="payment__side">
          <div className="payment__due">
            <span>К оплате:</span>
            <strong className="tabular" data-testid="payment-total">
              {formatSum(context.total)}
            </strong>
            {payCurrency !== config.baseCurrency && (
              <span className="payment__due-other tabular" data-testid="payment-total-currency">
                {formatMoney(paymentAmountFor(context.total, payCurrency, context), payCurrency)}
              </span>
            )}
          </div>
          {config.multiCurrencyEnabled && (
            <div className="payment__currency" role="radiogroup" aria-label="Валюта оплаты">
              <span>Валюта оплаты</span>
              {acceptedCurrencies(config).map((code) => (
                <ChoiceChip key={code} role="radio" active={code === payCurrency} onSelect={() => changeCurrency(code)}>
                  {code}
                </ChoiceChip>
              ))}
            </div>
          )}
          {customer && (
            <div className="payment__customer" data-testid="payment-customer">
              <span>
                Клиент: <strong>{customer.name}</strong>
              </span>
              <span>
                Бонусы: <strong className="tabular">{formatSum(funds.bonusBalance)}</strong>
              </span>
              {customer.debtBalance > 0 && (
                <span>
                  Долг: <strong className="tabular">{formatSum(customer.debtBalance)}</strong>
                </span>
              )}
            </div>
          )}
          <div className="payment__discount" role="group" aria-label="Скидка на итог">
            <TextField label="Скидка (%)" inputMode="decimal" value={percentText} onChange={typePercent} disabled={busy} />
            <TextField label="Со скидкой" inputMode="numeric" value={afterText} onChange={typeAfter} disabled={busy} />
            <Button onPress={discountTotal} disabled={busy || afterText === ''}>
              OK
            </Button>
          </div>
          {methods.isPending ? (
            <div className="payment__loading">
              <Spinner size={24} /> Загружаем способы оплаты…
            </div>
          ) : (
            <div className="payment__methods" role="group" aria-label="Способы оплаты">
              {kinds.map((kind, index) => {
                const Icon = methodIcon(kind);
                return (
                  <button
                    key={`${kind.method}:${kind.methodCode}`}
                    type="button"
                    className="payment__method"
                    // Without the amount field, the window starts on the methods, never on the discount.
                    data-autofocus={byDialog && index === 0 ? true : undefined}
                    onClick={() => choose(kind)}
                  >
                    <Icon aria-hidden="true" size={22} />
                    <span>{kind.methodLabel}</span>
                  </button>
                );
              })}
            </div>
          )}
          <ul className="payment__lines" aria-label="Оплаты">
            {state?.lines.map((line, index) => (
              <li key={index} className={index === state?.selectedIndex ? 'payment__line payment__line--selected' : 'payment__line'}>
                <button
                  type="button"
                  className="payment__line-main"
                  aria-label={`Изменить оплату ${line.methodLabel}`}
                  onClick={() => {
                    if (byDialog) {
                      askAmount(state, line, context, funds);
                      return;
                    }
                    setState({ ...state, selectedIndex: index, typedAmount: null });
                    setTyped('');
                  }}
                >
                  <span>{line.methodLabel}</span>
                  <span className="tabular">{formatMoney(line.amount, line.currency)}</span>
                </button>
                <button
                  type="button"
                  className="payment__remove"
                  aria-label={`Удалить оплату ${line.methodLabel}`}
                  onClick={() => setState(removePaymentLine(state, index))}
                >
                  <Trash2 aria-hidden="true" size={20} />
                </button>
              </li>
            ))}
            {state && state.lines.length === 0 && <li className="payment__hint">Выберите способ оплаты, затем введите сумму.</li>}
          </ul>
          <dl className="sum-list">
            <div>
              <dt>Оплачено</dt>
              <dd className="tabular">{formatSum(summary.paid)}</dd>
            </div>
            <div>
              <dt>Осталось</dt>
              <dd className="tabular">{formatSum(summary.remaining)}</dd>
            </div>
            <div className="payment__change">
              <dt>Сдача</dt>
              <dd className="tabular" data-testid="payment-change">
                {formatSum(summary.change)}
              </dd>
            </div>
          </dl>
          <label className="payment__no-print">
            <input type="checkbox" checked={noPrint} disabled={busy} onChange={(event) => setNoPrint(event.target.checked)} />
            Не печатать
          </label>
        </div>
        {!byDialog && (
          <div className="payment__pad">
            {/* Where the window starts: a keyboard's digits are the amount handed over. */}
            <output
              className="payment__typed tabular"
              aria-label="Сумма выбранной оплаты"
              tabIndex={0}
              data-autofocus
              onKeyDown={typeFromKeyboard}
            >
              {selectedLine ? formatMoney(selectedLine.amount, selectedLine.currency) : '—'}
            </output>
            <NumericKeypad
              label="Сумма оплаты"
              value={typed}
              maxLength={12}
              decimals={typedDecimals}
              disabled={!state || state.selectedIndex === null || busy}
              onChange={type}
            />
          </div>
        )}
      </div>
      {amountDraft && (
        <AmountDialog
          title={amountDraft.title}
          draft={amountDraft.draft}
          onSave={(amount) => saveAmount(amountDraft.draft, amount)}
          onClose={() => setAmountDraft(null)}
        />
      )}
    </Dialog>
  );
}
