import { Gift, HandCoins, MoreHorizontal } from 'lucide-react';
import type { ReactNode } from 'react';
import { canCheckout } from '../../domain/checkout/checkoutGate';
import { BONUS_LABEL } from '../../domain/checkout/paymentLine';
import { BONUS_CODE, DEBT_CODE, firstCashMethod, methodKey, quickRow } from '../../domain/checkout/paymentMethods';
import { useCart, useCartTotals, usePricesConfirmed, type QuickPaySlotProps } from '../../core/selling';
import { Spinner } from '../../ui';
import { methodIcon } from './methodIcon';
import { SaleDoneCard } from './SaleDoneCard';
import { SalesChannelDialog } from './SalesChannelDialog';
import { useOneTouchPay } from './useOneTouchPay';
import { usePaymentKeys } from './usePaymentKeys';
import './quickPay.css';

// The receipt's quick payment row: a tap on a method pays the whole receipt with it; "Ещё"
// opens the window with every method. Also home to the pay keys, the success state and the
// channel question, which the payment window's sales need too.
export function QuickPayRow({ precheck, openWindow, keysActive }: QuickPaySlotProps) {
  const { pay, busy, methods, loading } = useOneTouchPay(precheck);
  const lineCount = useCart((state) => state.items.length);
  const total = useCartTotals().receiptTotal;
  const pricesConfirmed = usePricesConfirmed();
  const payable = canCheckout({ lineCount, receiptTotal: total, readyOrderStatus: null });
  const disabled = !payable || busy || loading || !pricesConfirmed;

  usePaymentKeys(keysActive, {
    payCash: () => {
      const cash = methods ? firstCashMethod(methods) : undefined;
      if (payable && !disabled && cash) void pay(methodKey(cash));
    },
    openSplit: () => {
      if (payable) openWindow(true);
    },
  });

  const { shown, moreCount } = quickRow(methods ?? []);
  const quick = (code: string, label: string, icon: ReactNode) => (
    <button key={code} type="button" className="quick-pay__method" disabled={disabled} onClick={() => void pay(code)}>
      {icon}
      <span>{label}</span>
    </button>
  );

  return (
    <>
      <div className="quick-pay" role="group" aria-label="Быстрая оплата" aria-busy={busy}>
        {loading ? (
          <span className="quick-pay__loading">
            <Spinner size={20} /> Загружаем способы оплаты…
          </span>
        ) : (
          <>
            {shown.map((method) => {
              const Icon = methodIcon(method);
              return quick(methodKey(method), method.label, <Icon aria-hidden="true" size={20} />);
            })}
            {quick(BONUS_CODE, BONUS_LABEL, <Gift aria-hidden="true" size={20} />)}
            {quick(DEBT_CODE, 'Долг', <HandCoins aria-hidden="true" size={20} />)}
            {moreCount > 0 && (
              <button type="button" className="quick-pay__method quick-pay__more" disabled={!payable || busy} onClick={() => openWindow(false)}>
                <MoreHorizontal aria-hidden="true" size={20} />
                <span>{`Ещё ${moreCount}`}</span>
              </button>
            )}
          </>
        )}
      </div>
      <SaleDoneCard />
      <SalesChannelDialog />
    </>
  );
}
