import { useRef } from 'react';
import { cartTotals, clearCart, newClientSaleId } from '../../domain/cart/cart';
import type { PaymentSubmission } from '../../domain/checkout/paymentWindow';
import { EARLIER_SALE_STANDS } from '../../domain/checkout/replayComparison';
import { saleChannel } from '../../domain/checkout/saleChannel';
import { buildSaleRequest } from '../../domain/checkout/saleRequest';
import { isQuickWorkflow } from '../../domain/cart/quickWorkflow';
import type { CurrencyCode, CurrencyConfig } from '../../domain/money/currency';
import { receiptCurrencyTotals, saleCurrency } from '../../domain/pricing/currencyTotals';
import type { Shift } from '../../domain/shift/shiftRecord';
import { isNetworkTypeFailure } from '../../core/api';
import { useAuth, useClientCore, useSettings } from '../../core';
import { narrowViewportNow } from '../../core/shell/currentDevice';
import { accrualFor, browserIds, messageOr, useCartStore, useLoyaltyInputs, useSellingRefresh, writeSale, type Till } from '../../core/selling';
import { useToast } from '../../ui';
import { useChannelNeed } from './channelNeed';
import { useSaleDone } from './saleDoneStore';
import { useSalePrint } from './useSalePrint';

export const STATUS_UNKNOWN = {
  title: 'Статус оплаты не подтверждён',
  text: 'Проверьте журнал чеков или повторите оплату этой корзины. Повтор не создаст второй чек.',
};

// A sale the till recorded while the backend was away; the queue sends it later under its key.
// A browser till skips the print; the desktop prints on its own printer.
export const SAVED_OFFLINE = {
  title: 'Чек сохранён офлайн',
  browserText: 'Чек надёжно сохранён на устройстве и отправится автоматически после восстановления связи. Печать пропущена.',
  desktopText: 'Чек сохранен без печати.',
};

export type SubmitResult = 'sold' | 'kept';

export interface SubmitOptions {
  // The cashier ticked "Не печатать": the sale goes without a receipt.
  print: boolean;
  // Cash handed back, for the success state; 0 when the payment was exact.
  change: number;
  // "Валюта оплаты" in multi-currency mode: the sale's currency when the goods are in several.
  currency?: CurrencyCode;
}

// Sends the open receipt as a sale with the payment the window made. One sale at a time; a
// failure keeps the receipt and its clientSaleId, so paying again is recognised as the same sale.
export function useSaleSubmit(till: Till, config: CurrencyConfig, shift: Shift | null | undefined) {
  const core = useClientCore();
  const store = useCartStore();
  const refresh = useSellingRefresh();
  const toast = useToast();
  const salePrint = useSalePrint();
  const inFlight = useRef(false);
  const loyalty = useLoyaltyInputs(till);

  const done = useSaleDone((state) => state.show);
  const askChannel = useChannelNeed((state) => state.ask);
  const operationMode = useSettings((state) => state.operationMode);
  const behavior = useAuth((state) => state.systemBehavior);

  // The quick workflow's channel: the receipt's own, else the cashier is asked; null when the
  // cashier closed the question and the sale must not go.
  const channelFor = async (quick: boolean) => {
    const facts = { quick, required: behavior.requireSalesChannelForSale, channels: behavior.salesChannels };
    const outcome = saleChannel({ ...facts, chosenId: store.getState().details.salesChannelId });
    if (outcome.kind === 'ready') {
      return outcome;
    }
    const picked = await askChannel(outcome.channels);
    if (!picked) {
      return null;
    }
    store.getState().apply((state) => ({ ...state, details: { ...state.details, salesChannelId: picked.id } }));
    return saleChannel({ ...facts, chosenId: picked.id });
  };

  return async (payment: PaymentSubmission, options: SubmitOptions = { print: true, change: 0 }): Promise<SubmitResult> => {
    if (inFlight.current) {
      return 'kept';
    }
    if (!shift || shift.status !== 'open') {
      toast.warning('Откройте смену перед пробитием чека.', { title: 'Продажа не проведена' });
      return 'kept';
    }
    // Checked again at sending: a list price still resolving would sell at the wrong price.
    if (!core.selling.receiptPriceList.confirmed()) {
      toast.warning('Дождитесь подтверждения всех цен. Продажа не отправлена.', { title: 'Прайс-лист ещё не применён' });
      return 'kept';
    }
    const printRoute = salePrint.route(!options.print);
    if (salePrint.refused(printRoute)) {
      return 'kept';
    }
    const quick = isQuickWorkflow({
      operationMode,
      desktopScreen: !narrowViewportNow(),
      readyOrder: store.getState().items.some((line) => line.orderId !== undefined),
    });
    const channel = await channelFor(quick);
    if (channel?.kind !== 'ready') {
      toast.warning('Выберите канал продаж перед проведением чека.', { title: 'Продажа не проведена' });
      return 'kept';
    }
    if (inFlight.current) {
      return 'kept';
    }
    inFlight.current = true;
    const cart = store.getState();
    const totals = cartTotals(cart);
    const currencyContext = { config, receiptCurrency: config.salesCurrency };
    const body = buildSaleRequest({
      clientSaleId: cart.clientSaleId,
      lines: cart.items,
      currencyContext,
      totals,
      currency: saleCurrency(receiptCurrencyTotals(cart.items, totals.receiptDiscount, currencyContext), options.currency ?? null, config),
      customerId: cart.customer?.id ?? null,
      bonusAccrual: accrualFor(loyalty, cart.items, cart.customer),
      salesChannel: channel.channel,
      paymentMethod: payment.paymentMethod,
      payments: payment.payments,
      cashierId: till.userId,
      sellerId: cart.details.sellerUserId,
      courierUserId: cart.courierUserId,
      quickWorkflow: quick,
      storeId: till.branchId,
      registerId: till.registerId,
      shiftId: shift.id,
      sourceClientId: till.sourceClientId,
      printTargetDeviceId: salePrint.targetDeviceId(printRoute),
      telegramRequestId: null,
    });
    try {
      const outcome = await writeSale(core, body, { desktop: core.host !== null });
      if (outcome.kind === 'earlier-sale-stands') {
        // The lines stay for the cashier to check against the journal; a fresh key lets this
        // receipt be paid on purpose later instead of meeting the old sale again.
        store.getState().apply((state) => ({ ...state, clientSaleId: newClientSaleId(browserIds) }));
        toast.warning(EARLIER_SALE_STANDS.text, { title: EARLIER_SALE_STANDS.title, durationMs: 12_000 });
        refresh.afterSale(till);
        return 'kept';
      }
      if (outcome.kind === 'queued' || !outcome.answer.replayed) {
        refresh.takeFromCatalog(till, body.items);
      }
      store.getState().apply((state) => clearCart(state, browserIds));
      if (outcome.kind === 'queued') {
        // The journal and the shift show the sale from the offline copy until it arrives.
        refresh.queued(till);
        const text = core.host ? SAVED_OFFLINE.desktopText : SAVED_OFFLINE.browserText;
        toast.success(text, { title: SAVED_OFFLINE.title, durationMs: 8_000 });
        done({ title: SAVED_OFFLINE.title, change: options.change, total: body.total, sale: null, customer: cart.customer, printed: false });
        return 'sold';
      }
      void salePrint.afterSale(printRoute, outcome.answer, cart.customer);
      done({
        title: 'Продажа проведена',
        change: options.change,
        total: body.total,
        sale: outcome.answer.sale,
        customer: cart.customer,
        printed: printRoute.kind === 'local' || printRoute.kind === 'remote',
      });
      refresh.afterSale(till);
      return 'sold';
    } catch (error) {
      if (isNetworkTypeFailure(error)) {
        toast.error(STATUS_UNKNOWN.text, { title: STATUS_UNKNOWN.title });
      } else if (!(error instanceof Error && error.message.startsWith('Действие отменено'))) {
        toast.error(messageOr(error, 'Попробуйте еще раз'), { title: 'Продажа не проведена' });
      }
      return 'kept';
    } finally {
      inFlight.current = false;
    }
  };
}
