import { UserRound } from 'lucide-react';
import { useState } from 'react';
import { setReceiptDetails } from '../../domain/cart/cart';
import { isQuickWorkflow, sellerPickerWanted } from '../../domain/cart/quickWorkflow';
import { useAuth, useSettings } from '../../core';
import { narrowViewportNow } from '../../core/shell/currentDevice';
import { browserIds, useCart, useCartStore } from '../../core/selling';
import { Button, ChoiceList, Dialog, EmptyState, Spinner } from '../../ui';
import { useStaff } from './useStaff';

// In the quick workflow a shop that requires a seller gets this picker on each new receipt,
// until a seller is chosen or the cashier closes it for this receipt.
export function QuickSellerPicker() {
  const store = useCartStore();
  const operationMode = useSettings((state) => state.operationMode);
  const sellerRequired = useAuth((state) => state.systemBehavior.requireSellerForSale);
  const readyOrder = useCart((state) => state.items.some((line) => line.orderId !== undefined));
  const sellerUserId = useCart((state) => state.details.sellerUserId);
  const receipt = useCart((state) => state.clientSaleId);
  const [dismissedFor, setDismissedFor] = useState<string | null>(null);
  const { members: sellers, loading } = useStaff('seller');
  const quick = isQuickWorkflow({ operationMode, desktopScreen: !narrowViewportNow(), readyOrder });
  if (!sellerPickerWanted({ quick, sellerRequired, sellerUserId, dismissed: dismissedFor === receipt })) {
    return null;
  }
  const close = () => setDismissedFor(receipt);
  return (
    <Dialog open title="Выберите продавца" onClose={close} actions={<Button onPress={close}>Позже</Button>}>
      {loading ? (
        <Spinner size={28} />
      ) : sellers.length === 0 ? (
        <EmptyState icon={UserRound} title="Продавцов нет">
          Назначьте сотрудникам должность продавца в настройках магазина.
        </EmptyState>
      ) : (
        <ChoiceList
          label="Продавцы"
          icon={UserRound}
          items={sellers.map((seller) => ({ id: seller.id, title: seller.name }))}
          onChoose={(id) => store.getState().apply((state) => setReceiptDetails(state, { sellerUserId: id }, browserIds))}
        />
      )}
    </Dialog>
  );
}
