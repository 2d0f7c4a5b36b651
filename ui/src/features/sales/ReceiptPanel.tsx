import { ShoppingBasket, Split } from 'lucide-react';
import { useCallback } from 'react';
import type { Product } from '../../domain/catalog/product';
import { cartTotals, updateQty } from '../../domain/cart/cart';
import { screenQuantity, screenQuantityCap } from '../../domain/cart/cartLine';
import { formatSum } from '../../domain/money/money';
import { useCart, useCartStore } from '../../core/selling';
import { Button, EmptyState } from '../../ui';
import { ReceiptHeader } from './ReceiptHeader';
import { ReceiptLineRow } from './ReceiptLineRow';

export interface ReceiptPanelProps {
  productById: ReadonlyMap<string, Product>;
  branchAllowsNegativeStock: boolean;
  onPay: (split: boolean) => void;
  onHold: () => Promise<void>;
  onShowParked: () => void;
  onClear: () => void;
  onEditLine: (id: string) => void;
  onRemoveLine: (id: string) => void;
  onEditDiscount: () => void;
}

// The open receipt: its lines, the receipt discount, the total and the pay buttons, which stay
// in view however long the receipt grows.
export function ReceiptPanel(props: ReceiptPanelProps) {
  const { productById, branchAllowsNegativeStock, onPay, onHold, onShowParked, onClear, onEditLine, onRemoveLine, onEditDiscount } = props;
  const store = useCartStore();
  const items = useCart((state) => state.items);
  const discount = useCart((state) => state.discount);
  const deliveryAmount = useCart((state) => state.deliveryAmount);
  const selected = useCart((state) => state.selectedItemId);
  const totals = cartTotals({ items, discount, deliveryAmount });

  const capOf = useCallback(
    (lineType: Parameters<typeof screenQuantityCap>[0], productId: string | undefined) =>
      screenQuantityCap(lineType, productId ? productById.get(productId) : undefined, branchAllowsNegativeStock),
    [productById, branchAllowsNegativeStock],
  );

  const onQty = useCallback(
    (id: string, requested: number) => {
      store.getState().apply((state) => {
        const line = state.items.find((item) => item.id === id);
        if (!line) {
          return state;
        }
        return updateQty(state, id, screenQuantity(line.qty, requested, capOf(line, line.productId)));
      });
    },
    [store, capOf],
  );

  const empty = items.length === 0;
  return (
    <section className="receipt" aria-label="Открытый чек">
      <ReceiptHeader productById={productById} onHold={onHold} onShowParked={onShowParked} onClear={onClear} />
      {empty ? (
        <div className="receipt__empty">
          <EmptyState icon={ShoppingBasket} title="Чек пуст">
            Добавьте товары из каталога: коснитесь карточки или отсканируйте штрихкод.
          </EmptyState>
        </div>
      ) : (
        <ul className="receipt__lines" aria-label="Позиции чека">
          {items.map((line) => (
            <ReceiptLineRow
              key={line.id}
              line={line}
              selected={line.id === selected}
              cap={capOf(line, line.productId)}
              onQty={onQty}
              onEdit={onEditLine}
              onRemove={onRemoveLine}
            />
          ))}
        </ul>
      )}
      <footer className="receipt__footer">
        <dl className="sum-list receipt__sums">
          <div>
            <dt>Товары</dt>
            <dd className="tabular">{formatSum(totals.itemsTotal)}</dd>
          </div>
          <div>
            <dt>
              <button type="button" className="link-button" onClick={onEditDiscount} disabled={empty}>
                Скидка на чек
              </button>
            </dt>
            <dd className="tabular" data-testid="receipt-discount">
              {totals.receiptDiscount > 0 ? `−${formatSum(totals.receiptDiscount)}` : formatSum(0)}
            </dd>
          </div>
          {totals.deliveryAmount > 0 && (
            <div>
              <dt>Доставка</dt>
              <dd className="tabular">{formatSum(totals.deliveryAmount)}</dd>
            </div>
          )}
          <div className="receipt__total">
            <dt>Итого</dt>
            <dd className="tabular" data-testid="receipt-total">
              {formatSum(totals.receiptTotal)}
            </dd>
          </div>
        </dl>
        <div className="receipt__pay">
          <Button icon={Split} size="large" disabled={empty || totals.receiptTotal <= 0} onPress={() => onPay(true)}>
            Разделить
          </Button>
          <Button variant="primary" size="large" disabled={empty || totals.receiptTotal <= 0} onPress={() => onPay(false)}>
            {`К оплате ${formatSum(totals.receiptTotal)}`}
          </Button>
        </div>
      </footer>
    </section>
  );
}
