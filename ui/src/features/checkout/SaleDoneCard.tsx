import { CircleCheck, Printer } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { formatSum } from '../../domain/money/money';
import { useClientCore } from '../../core';
import { useReceiptPrinting } from '../../core/printJobs';
import { Button, useToast } from '../../ui';
import { useSaleDone } from './saleDoneStore';

// How long the success state stays when nobody taps: long enough to count the change out.
export const SALE_DONE_MS = 6_000;

// The short success state after a sale: the change in large type and the receipt's print. It
// leaves on the next tap anywhere (that tap still does what it was meant for) or on its own.
export function SaleDoneCard() {
  const done = useSaleDone((state) => state.done);
  const dismiss = useSaleDone((state) => state.dismiss);
  const core = useClientCore();
  const printing = useReceiptPrinting();
  const toast = useToast();
  const card = useRef<HTMLDivElement>(null);

  // Leaving the sales screen ends it: it is not shown again on the way back.
  useEffect(() => dismiss, [dismiss]);

  useEffect(() => {
    if (!done) return;
    const timer = window.setTimeout(dismiss, SALE_DONE_MS);
    const onTap = (event: PointerEvent) => {
      if (!(event.target instanceof Node && card.current?.contains(event.target))) dismiss();
    };
    // Added after the tap that paid has finished, so it does not close what it opened.
    const listen = window.setTimeout(() => document.addEventListener('pointerdown', onTap, true), 0);
    return () => {
      window.clearTimeout(timer);
      window.clearTimeout(listen);
      document.removeEventListener('pointerdown', onTap, true);
    };
  }, [done, dismiss]);

  if (!done) return null;
  const sale = done.sale;

  const print = async () => {
    if (!sale) return;
    // A desktop till prints a receipt that has not gone out yet itself; otherwise it is a copy.
    const kind = core.host && !done.printed ? 'receipt' : 'reprint';
    const failure = await printing.printSale({ kind, sale, customer: done.customer });
    if (failure) toast[failure.tone](failure.text, { title: failure.title });
    dismiss();
  };

  return createPortal(
    <div ref={card} className="sale-done" role="status" aria-label={done.title}>
      <div className="sale-done__title">
        <CircleCheck aria-hidden="true" size={24} />
        <span>{done.title}</span>
      </div>
      {/* The change is what the cashier counts out; an exact payment shows what was paid. */}
      <div className="sale-done__change">
        <span>{done.change > 0 ? 'Сдача' : 'Оплачено без сдачи'}</span>
        <strong className="tabular" data-testid="sale-done-change">
          {formatSum(done.change > 0 ? done.change : done.total)}
        </strong>
      </div>
      {done.change > 0 && (
        <div className="sale-done__total">
          <span>Итого по чеку</span>
          <span className="tabular">{formatSum(done.total)}</span>
        </div>
      )}
      <div className="sale-done__actions">
        {sale && (
          <Button icon={Printer} onPress={print}>
            Печать чека
          </Button>
        )}
        <Button variant="ghost" onPress={dismiss}>
          Закрыть
        </Button>
      </div>
    </div>,
    document.body,
  );
}
