import { useCallback } from 'react';
import { setDiscount, setReceiptDetails } from '../../../domain/cart/cart';
import { hasCapability } from '../../../domain/access/capabilities';
import { clampReceiptDiscount } from '../../../domain/pricing/discounts';
import { useAuth, useClientCore } from '../../ClientCoreContext';
import { approveKeys } from './approve';
import { browserIds } from '../stores/cartStore';
import { messageOr } from '../api/messageOr';
import { useCartStore } from './useCart';

export interface Refusal {
  title: string;
  text: string;
}

export const CHANGE_REFUSED_TITLE = 'Изменение не выполнено';

// A gate refusal as the screens show it.
export function gateRefusal(error: unknown): Refusal {
  return { title: CHANGE_REFUSED_TITLE, text: messageOr(error, 'Действие не подтверждено.') };
}

// The one way a receipt discount is typed in (the discount dialog and the payment window): the
// right, the admin gate, then the amount, capped at the lines and marked manual so loyalty rules
// leave it alone. Answers the refusal to show, or null.
export function useApplyReceiptDiscount(): (amount: number) => Promise<Refusal | null> {
  const core = useClientCore();
  const store = useCartStore();
  const user = useAuth((state) => state.user);
  return useCallback(
    async (amount: number) => {
      if (!hasCapability(user, 'canApplyDiscount')) {
        return { title: 'Нет права', text: 'Должность не разрешает менять скидку чека.' };
      }
      try {
        await approveKeys(core, ['pos.sales.applyDiscount']);
      } catch (error) {
        return gateRefusal(error);
      }
      store
        .getState()
        .apply((state) => setReceiptDetails(setDiscount(state, clampReceiptDiscount(amount, state.items)), { manualReceiptDiscount: true }, browserIds));
      return null;
    },
    [core, store, user],
  );
}
