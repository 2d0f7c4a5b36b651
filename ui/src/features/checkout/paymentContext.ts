import type { CartTotals } from '../../domain/cart/cart';
import type { CartLine } from '../../domain/cart/cartLine';
import type { PaymentContext } from '../../domain/checkout/paymentLine';
import { spendableBonus, type Customer } from '../../domain/customer/customer';
import type { CurrencyConfig } from '../../domain/money/currency';
import { receiptCurrencyTotals } from '../../domain/pricing/currencyTotals';

// The receipt as the payment arithmetic sees it: its totals per currency and its whole total.
export function paymentContext(config: CurrencyConfig, items: readonly CartLine[], totals: CartTotals): PaymentContext {
  return {
    config,
    totals: receiptCurrencyTotals(items, totals.receiptDiscount, { config, receiptCurrency: config.salesCurrency }),
    total: totals.receiptTotal,
  };
}

export function fundsOf(customer: Customer | null) {
  return { hasCustomer: customer !== null, bonusBalance: customer ? spendableBonus(customer) : 0 };
}
