import { useCallback, useEffect } from 'react';
import type { Product } from '../../domain/catalog/product';
import { hasCapability } from '../../domain/access/capabilities';
import { useAuth } from '../../core';
import {
  APPLY_FAILED_TITLE,
  LOAD_FAILED_TEXT,
  LOAD_FAILED_TITLE,
  gateRefusal,
  useApprove,
  useReceiptPriceList,
  useReceiptPriceListController,
} from '../../core/selling';
import { useToast } from '../../ui';

// Applies a price list (null: retail) to the whole open receipt. Answers whether it applied; a
// failure shows its toast and leaves the prices as they were. The customer picker calls this on
// attaching a customer, with the customer's list.
export function useApplyReceiptPriceList(): (priceListId: string | null) => Promise<boolean> {
  const controller = useReceiptPriceListController();
  const toast = useToast();
  return useCallback(
    async (priceListId) => {
      const outcome = await controller.apply(priceListId);
      if (outcome.kind === 'failed') {
        toast.error(outcome.text, { title: APPLY_FAILED_TITLE });
      }
      return outcome.kind === 'applied';
    },
    [controller, toast],
  );
}

// The cashier's own choice in the receipt header: the right to change prices, then the gate.
export function useChooseReceiptPriceList(): (priceListId: string | null) => Promise<boolean> {
  const apply = useApplyReceiptPriceList();
  const approve = useApprove();
  const toast = useToast();
  const user = useAuth((state) => state.user);
  const controller = useReceiptPriceListController();
  return useCallback(
    async (priceListId) => {
      if (controller.store.getState().applying) {
        return false;
      }
      if (!hasCapability(user, 'canChangePrice')) {
        toast.error('Должность не разрешает менять прайс-лист чека.', { title: 'Нет права' });
        return false;
      }
      try {
        await approve(['pos.sales.changePrice']);
      } catch (error) {
        const refusal = gateRefusal(error);
        toast.error(refusal.text, { title: refusal.title });
        return false;
      }
      return apply(priceListId);
    },
    [apply, approve, controller, toast, user],
  );
}

// Keeps the list's retail fallback on the freshest catalog and tells the cashier when the prices
// of lines added later could not be loaded.
export function useReceiptPriceListUpkeep(productById: ReadonlyMap<string, Product>) {
  const controller = useReceiptPriceListController();
  const toast = useToast();
  const loadFailed = useReceiptPriceList((state) => state.loadFailed);
  useEffect(() => {
    controller.setCatalog((id) => productById.get(id));
  }, [controller, productById]);
  useEffect(() => {
    if (loadFailed) {
      toast.error(LOAD_FAILED_TEXT, { title: LOAD_FAILED_TITLE });
    }
  }, [loadFailed, toast]);
}
