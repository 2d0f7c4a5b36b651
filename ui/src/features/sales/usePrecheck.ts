import { precheckSale, useReceiptPrinting } from '../../core/printJobs';
import { useCartStore, useCurrencyConfig, useCurrentShift, type Till } from '../../core/selling';
import { cartTotals } from '../../domain/cart/cart';
import { receiptCurrencyTotals, saleCurrency } from '../../domain/pricing/currencyTotals';
import { useToast } from '../../ui';

// The pre-check of the open receipt: printed here on the desktop, sent to the chosen desktop till
// from a browser. The cashier hears only of refusals, failures and what the queue said.
export function usePrecheck(till: Till) {
  const printing = useReceiptPrinting();
  const store = useCartStore();
  const config = useCurrencyConfig();
  const shift = useCurrentShift(till);
  const toast = useToast();

  return async () => {
    const cart = store.getState();
    const totals = cartTotals(cart);
    const currency = saleCurrency(
      receiptCurrencyTotals(cart.items, totals.receiptDiscount, { config, receiptCurrency: config.salesCurrency }),
      null,
      config,
    );
    const sale = precheckSale(
      cart,
      {
        cashierId: till.userId,
        storeId: till.branchId,
        registerId: till.registerId,
        shiftId: shift.data?.status === 'open' ? shift.data.id : null,
        currency,
      },
      new Date(),
    );
    const notice = await printing.printPrecheck(sale, cart.customer);
    if (notice) toast[notice.tone](notice.text, { title: notice.title });
  };
}
