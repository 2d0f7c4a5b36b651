import { useMemo } from 'react';
import { isMeasuredProduct, type Product } from '../../domain/catalog/product';
import { withEffectivePolicy } from '../../domain/catalog/stock';
import * as cart from '../../domain/cart/cart';
import { heldReceiptRequestBody } from '../../domain/cart/heldReceiptRequest';
import { lineDeletedEvent, receiptClearedEvent, type ControlEvent } from '../../domain/cart/controlEvents';
import { hasCapability, type Capability } from '../../domain/access/capabilities';
import { useAuth } from '../../core';
import {
  browserIds,
  gateRefusal,
  messageOr,
  useApprove,
  useCartStore,
  useCurrencyConfig,
  useReceiptPriceListController,
  useSellingApi,
  useSellingRefresh,
  type Till,
} from '../../core/selling';
import { useToast } from '../../ui';

export type AddOutcome = 'added' | 'refused' | 'needs-quantity';

// Long enough to notice a wrong line went and tap "Вернуть" with the customer still waiting.
const UNDO_WINDOW_MS = 6000;

// What the cashier does to the open receipt and the parked ones, with the refusals the sales
// screen shows. The cart rules themselves are domain/cart's.
export function useReceiptActions(till: Till) {
  const store = useCartStore();
  const api = useSellingApi();
  const refresh = useSellingRefresh();
  const toast = useToast();
  const user = useAuth((state) => state.user);
  const approve = useApprove();
  const baseCurrency = useCurrencyConfig().baseCurrency;
  const priceList = useReceiptPriceListController();

  return useMemo(() => {
    const can = (capability: Capability) => hasCapability(user, capability);

    // Control events never hold up the cashier: a report that fails is simply lost.
    const report = (event: ControlEvent) => {
      void api.reportControlEvent(event).catch(() => undefined);
    };
    const place = (receiptNumber: string | null) => ({
      receiptNumber,
      currency: baseCurrency,
      branchId: till.branchId,
      registerId: till.registerId,
      nowMs: Date.now(),
    });
    // An emptied receipt is worth a report only when goods left it.
    const reportCleared = (receipt: cart.ReceiptContent, receiptNumber: string | null) => {
      if (receipt.items.length > 0) {
        report(receiptClearedEvent(place(receiptNumber), receipt.items.length, cart.cartTotals(receipt).receiptTotal));
      }
    };

    // A tap on a catalog tile. A measured product asks for its quantity first; under a receipt
    // price list the product's price is known before its line appears.
    const addProduct = async (product: Product, qty?: number): Promise<AddOutcome> => {
      if (store.getState().items.some((line) => line.orderId !== undefined)) {
        toast.warning('Состав заказа зафиксирован. Завершите выдачу или очистите чек перед обычной продажей.', { title: 'В чеке готовый заказ' });
        return 'refused';
      }
      if (!can('canSell')) {
        toast.error('У роли нет права добавлять товары в продажу.', { title: 'Продажа недоступна' });
        return 'refused';
      }
      if (qty === undefined && isMeasuredProduct(product)) {
        if (!can('canChangeQuantity')) {
          toast.error('Должность не разрешает указывать количество товара вручную.', { title: 'Нет права' });
          return 'refused';
        }
        return 'needs-quantity';
      }
      if (priceList.store.getState().applying) {
        toast.warning('Дождитесь применения прайс-листа.', { title: 'Загружаются цены' });
        return 'refused';
      }
      let priced = await priceList.resolveProduct(product.id);
      // The list changed while this price was asked: ask the new one.
      if (priced.kind === 'superseded') priced = await priceList.resolveProduct(product.id);
      if (priced.kind !== 'known') {
        toast.error(`Сервер не вернул цену для товара «${product.name}».`, { title: 'Товар не добавлен' });
        return 'refused';
      }
      const effective = withEffectivePolicy(product, till.allowNegativeStock);
      const result = store.getState().attempt((state) => cart.addProduct(state, effective, qty === undefined ? {} : { qty }, browserIds));
      if (!result.ok) {
        toast.error(result.error, { title: 'Нельзя добавить' });
        return 'refused';
      }
      return 'added';
    };

    // Parks the open receipt on the backend, which reserves its stock; a failure puts it back.
    const hold = async () => {
      if (!can('canHoldReceipt')) {
        toast.error('У должности нет права откладывать чек.', { title: 'Отложка недоступна' });
        return;
      }
      const result = store.getState().attempt((state) => cart.holdCurrentCart(state, browserIds));
      if (!result.ok) {
        toast.warning(result.error);
        return;
      }
      const { parked } = result;
      try {
        if (!till.branchId || !till.registerId || !till.userId) {
          throw new Error('Нет данных кассы или сотрудника.');
        }
        await api.createHeldReceipt(
          heldReceiptRequestBody(parked, { userId: till.userId, storeId: till.branchId, registerId: till.registerId, sourceClientId: till.sourceClientId }),
        );
        store.getState().apply((state) => cart.markHeldReceiptSynced(state, parked.id));
        refresh.products(till);
        toast.success(parked.number, { title: 'Чек отложен' });
      } catch (error) {
        store.getState().attempt((state) => cart.restoreHeldReceipt(state, parked.id));
        toast.error(messageOr(error, 'Проверьте остатки и попробуйте еще раз.'), {
          title: 'Резерв не создан',
        });
      }
    };

    const openParked = async (id: string): Promise<boolean> => {
      const state = store.getState();
      const receipt = state.heldReceipts.find((held) => held.id === id);
      if (!receipt) {
        return false;
      }
      if (state.items.length > 0) {
        toast.warning('Сначала отложите текущий чек, затем откройте сохранённый.', { title: 'Текущий чек не пуст' });
        return false;
      }
      try {
        if (!receipt.localOnly) {
          await api.restoreHeldReceipt(receipt.id, till.sourceClientId);
          refresh.products(till);
        }
      } catch (error) {
        toast.error(messageOr(error, 'Чек сохранён. Повторите открытие после восстановления связи.'), { title: 'Резерв не снят' });
        return false;
      }
      store.getState().attempt((current) => cart.switchToHeldReceipt(current, id, browserIds));
      toast.success(receipt.number, { title: 'Чек открыт' });
      return true;
    };

    const deleteParked = async (id: string) => {
      const receipt = store.getState().heldReceipts.find((held) => held.id === id);
      if (!receipt) {
        return;
      }
      try {
        if (!receipt.localOnly) {
          await api.deleteHeldReceipt(receipt.id, till.sourceClientId);
          refresh.products(till);
        }
      } catch (error) {
        toast.error(messageOr(error, 'Чек сохранён. Повторите удаление после восстановления связи.'), { title: 'Резерв не снят' });
        return;
      }
      store.getState().apply((state) => cart.removeHeldReceipt(state, id));
      if (receipt.localOnly) {
        reportCleared(receipt, receipt.number);
      }
      toast.success(receipt.number, { title: 'Чек удалён' });
    };

    // A line goes at once, with "Вернуть" on the toast instead of a question first; a role that
    // needs an administrator for it keeps the line until one approves. Answers whether it went.
    const removeLine = async (id: string, refusedText = 'У должности нет права удалять позицию из чека.'): Promise<boolean> => {
      if (!can('canDeleteLine')) {
        toast.error(refusedText, { title: 'Удаление недоступно' });
        return false;
      }
      const line = store.getState().items.find((item) => item.id === id);
      if (!line) {
        return false;
      }
      if (line.orderId !== undefined) {
        toast.warning('Удалите позицию в заказе до его готовности.', { title: 'Состав заказа зафиксирован' });
        return false;
      }
      try {
        await approve(['pos.sales.deleteLine']);
      } catch (error) {
        const refusal = gateRefusal(error);
        toast.error(refusal.text, { title: refusal.title });
        return false;
      }
      const removed = cart.removedLine(store.getState(), id);
      if (!removed) {
        return false;
      }
      const receiptNumber = store.getState().activeReceiptNumber;
      store.getState().apply((state) => cart.removeItem(state, id));
      report(lineDeletedEvent(place(receiptNumber), line));
      toast.success(line.name, {
        title: 'Позиция удалена',
        durationMs: UNDO_WINDOW_MS,
        action: { label: 'Вернуть', onPress: () => store.getState().apply((state) => cart.restoreItem(state, removed)) },
      });
      return true;
    };

    // Emptying the receipt before a sale; a sale clears it through checkout, unreported.
    const clear = () => {
      const before = store.getState();
      store.getState().apply((state) => cart.clearCart(state, browserIds));
      reportCleared(before, before.activeReceiptNumber);
    };

    return { can, addProduct, hold, openParked, deleteParked, removeLine, clear };
  }, [store, api, refresh, toast, user, till, approve, baseCurrency, priceList]);
}
