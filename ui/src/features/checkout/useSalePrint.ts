import { useMemo } from 'react';
import type { SaleAnswer } from '../../domain/checkout/saleRecord';
import type { Customer } from '../../domain/customer/customer';
import { useClientCore } from '../../core';
import { saleDoneNotice, salePrintRoute, useReceiptPrinting, type SalePrintRoute } from '../../core/printJobs';
import { currentDevice } from '../../core/shell/currentDevice';
import { useToast } from '../../ui';

const phoneScreen = (runtime: 'desktop' | 'browser') => currentDevice(runtime).mobile;

// The receipt of a sale: where it prints is decided before the sale is sent (a browser till
// sends a print request for its chosen desktop till with the sale); after the sale the cashier
// is told how it went, and the desktop till prints it itself.
export function useSalePrint() {
  const core = useClientCore();
  const printing = useReceiptPrinting();
  const toast = useToast();

  return useMemo(() => {
    const runtime = core.host ? 'desktop' : 'browser';
    return {
      route(optedOut = false): SalePrintRoute {
        return salePrintRoute({
          runtime,
          offlineQueue: false,
          printAfterSale: core.auth.getState().systemBehavior.printReceiptAfterSale,
          paymentOptsOut: optedOut,
          targetDeviceId: core.settings.getState().remotePrintTargetDeviceId,
          phoneScreen: phoneScreen(runtime),
        });
      },
      targetDeviceId: (route: SalePrintRoute) => (route.kind === 'remote' ? route.targetDeviceId : null),
      // A refusal before anything was sent; false when the sale may go.
      refused(route: SalePrintRoute): boolean {
        if (route.kind !== 'refuse') return false;
        toast.warning(route.notice.text, { title: route.notice.title });
        return true;
      },
      async afterSale(route: SalePrintRoute, answer: SaleAnswer, customer: Customer | null): Promise<void> {
        const done = saleDoneNotice({
          runtime,
          offline: false,
          orderHandout: false,
          printRequested: route.kind === 'local' || route.kind === 'remote',
          printJob: answer.printJob,
          printJobError: answer.printJobError,
        });
        toast[done.tone](done.text ?? '', { title: done.title });
        if (route.kind !== 'local') return;
        const failure = await printing.printSale({ kind: 'receipt', sale: answer.sale, customer });
        if (failure) toast[failure.tone](failure.text, { title: failure.title });
      },
    };
  }, [core, printing, toast]);
}
