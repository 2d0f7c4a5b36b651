import { useRef, useState } from 'react';
import { cartTotals } from '../../domain/cart/cart';
import { oneTouchPayment } from '../../domain/checkout/oneTouchPayment';
import { useCartStore, useCurrencyConfig, useCurrentShift, useCustomerNeed, usePaymentMethods, useTill } from '../../core/selling';
import { useToast } from '../../ui';
import { fundsOf, paymentContext } from './paymentContext';
import { useSaleSubmit } from './useSaleSubmit';

// One tap pays the whole receipt with a method of the quick row: the code becomes the receipt's
// quick method and the sale goes through the same submit as the payment window. Bonuses and
// credit first ask for a customer; the payment goes on once one is chosen.
export function useOneTouchPay(precheck: () => boolean) {
  const till = useTill();
  const toast = useToast();
  const config = useCurrencyConfig();
  const methods = usePaymentMethods();
  const shift = useCurrentShift(till);
  const store = useCartStore();
  const askCustomer = useCustomerNeed((need) => need.ask);
  const submit = useSaleSubmit(till, config, shift.data);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const payNow = async (code: string) => {
    const cart = store.getState();
    const totals = cartTotals(cart);
    const funds = fundsOf(cart.customer);
    const result = oneTouchPayment(
      {
        code,
        methods: methods.data ?? [],
        methodsLoaded: methods.data !== undefined,
        amountDue: totals.receiptTotal,
        currency: config.salesCurrency,
        ...funds,
      },
      paymentContext(config, cart.items, totals),
    );
    if (result.kind === 'refused') {
      toast.warning(result.text, { title: result.title });
      return;
    }
    if (result.kind === 'needs-customer') {
      askCustomer({ purpose: result.purpose, resume: () => void run(code, false), drop: () => undefined });
      return;
    }
    await submit({ payments: result.payments, paymentMethod: result.paymentMethod }, { print: true, change: 0 });
  };

  const run = async (code: string, check: boolean) => {
    if (running.current || store.getState().items.length === 0) return;
    if (check && !precheck()) return;
    store.getState().apply((state) => ({ ...state, details: { ...state.details, quickPaymentMethodCode: code } }));
    running.current = true;
    setBusy(true);
    try {
      await payNow(code);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return { pay: (code: string) => run(code, true), busy, methods: methods.data, loading: methods.isPending };
}
