import { useState } from 'react';
import { cartTotals } from '../../domain/cart/cart';
import { formatSum } from '../../domain/money/money';
import {
  EXACT_TOTAL_NO_RIGHT_TITLE,
  exactTotalApprovalKeys,
  exactTotalBounds,
  exactTotalRefusal,
  planExactTotal,
  withExactTotal,
  type ExactTotalPermissions,
} from '../../domain/pricing/exactTotal';
import { browserIds, gateRefusal, useApprove, useCart, useCartStore } from '../../core/selling';
import { Button, Dialog, NumericKeypad, useToast } from '../../ui';

export interface SalePriceDialogProps {
  rights: ExactTotalPermissions;
  onClose: () => void;
}

// "Цена продажи": the cashier types the total the customer agreed to pay; a lower one becomes a
// receipt discount, a higher one is spread over the line prices.
export function SalePriceDialog({ rights, onClose }: SalePriceDialogProps) {
  const store = useCartStore();
  const approve = useApprove();
  const toast = useToast();
  const items = useCart((state) => state.items);
  const discount = useCart((state) => state.discount);
  const deliveryAmount = useCart((state) => state.deliveryAmount);
  const before = cartTotals({ items, discount, deliveryAmount }).receiptTotal;
  const { maximum, minimum } = exactTotalBounds(items, deliveryAmount);
  const [value, setValue] = useState(before > 0 ? String(before) : '');

  const requested = Number(value || '0');
  const result = planExactTotal(items, deliveryAmount, requested);
  const plan = result.ok ? result.plan : null;
  const target = plan ? plan.target : requested;
  const difference = target - maximum;

  const apply = async () => {
    if (!plan) {
      return;
    }
    const refusal = exactTotalRefusal(plan, rights);
    if (refusal) {
      toast.error(refusal, { title: EXACT_TOTAL_NO_RIGHT_TITLE });
      return;
    }
    try {
      await approve(exactTotalApprovalKeys(plan));
    } catch (error) {
      const refused = gateRefusal(error);
      toast.error(refused.text, { title: refused.title });
      return;
    }
    store.getState().apply((state) => withExactTotal(state, plan, browserIds));
    onClose();
  };

  return (
    <Dialog
      open
      title="Цена продажи"
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={apply} disabled={!plan}>
            Применить
          </Button>
        </>
      }
    >
      <div className="sale-price">
        <output className="amount-display tabular" aria-label="Цена продажи">
          {formatSum(requested)}
        </output>
        <NumericKeypad label="Цена продажи" value={value} maxLength={12} onChange={setValue} />
        <dl className="sum-list sale-price__sums">
          <div>
            <dt>До изменения</dt>
            <dd className="tabular" data-testid="sale-price-before">
              {formatSum(before)}
            </dd>
          </div>
          <div>
            <dt>Результат</dt>
            <dd className="tabular" data-testid="sale-price-result">
              {formatSum(target)}
            </dd>
          </div>
          {difference > 0 ? (
            <div className="sale-price__raise">
              <dt>Повышение цены</dt>
              <dd className="tabular" data-testid="sale-price-difference">{`+${formatSum(difference)}`}</dd>
            </div>
          ) : (
            <div className={difference < 0 ? 'sale-price__cut' : undefined}>
              <dt>Скидка в чеке</dt>
              <dd className="tabular" data-testid="sale-price-difference">
                {difference < 0 ? `−${formatSum(-difference)}` : formatSum(0)}
              </dd>
            </div>
          )}
        </dl>
        {!result.ok && result.reason === 'below-minimum' && (
          <p className="sale-price__warning" role="status">
            {`Цена продажи не может быть меньше доставки: ${formatSum(minimum)}.`}
          </p>
        )}
        <Button onPress={() => setValue(String(maximum))} disabled={requested === maximum}>
          Вернуть цену без скидки
        </Button>
      </div>
    </Dialog>
  );
}
