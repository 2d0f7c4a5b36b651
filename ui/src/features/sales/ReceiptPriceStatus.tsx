import { AlertTriangle } from 'lucide-react';
import { usePricesConfirmed, useReceiptPriceList, useReceiptPriceListController } from '../../core/selling';
import { Button, Spinner } from '../../ui';

// Above the pay buttons while they wait for the receipt's list prices: why paying is locked, and
// a retry once loading them failed.
export function ReceiptPriceStatus() {
  const confirmed = usePricesConfirmed();
  const failed = useReceiptPriceList((state) => state.loadFailed);
  const controller = useReceiptPriceListController();
  if (confirmed) {
    return null;
  }
  return failed ? (
    <div className="receipt-prices receipt-prices--failed" role="alert">
      <AlertTriangle aria-hidden="true" size={18} />
      <span>Цены прайс-листа не загружены</span>
      <Button onPress={() => void controller.resolveMissing()}>
        Повторить
      </Button>
    </div>
  ) : (
    <div className="receipt-prices" role="status">
      <Spinner size={16} />
      <span>Загружаются цены…</span>
    </div>
  );
}
