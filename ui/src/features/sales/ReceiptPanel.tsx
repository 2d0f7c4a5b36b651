import { ShoppingBasket, Split } from 'lucide-react';
import { useCallback, useMemo, type ReactNode } from 'react';
import type { Product } from '../../domain/catalog/product';
import { updateQty } from '../../domain/cart/cart';
import { screenQuantity, screenQuantityCap } from '../../domain/cart/cartLine';
import { formatSum } from '../../domain/money/money';
import { useCart, useCartStore, useCartTotals, usePricesConfirmed, useReceiptLoyalty, useTill } from '../../core/selling';
import { Button, EmptyState } from '../../ui';
import { ReceiptCustomer } from './ReceiptCustomer';
import { ReceiptDelivery } from './ReceiptDelivery';
import { ReceiptHeader } from './ReceiptHeader';
import { ReceiptLineRow } from './ReceiptLineRow';
import { ReceiptPriceStatus } from './ReceiptPriceStatus';

export interface ReceiptPanelProps {
  productById: ReadonlyMap<string, Product>;
  branchAllowsNegativeStock: boolean;
  onPay: (split: boolean) => void;
  // The quick payment row, from the checkout.
  quickPay?: ReactNode;
  onHold: () => Promise<void>;
  onShowParked: () => void;
  onClear: () => void;
  onEditLine: (id: string) => void;
  onRemoveLine: (id: string) => Promise<boolean>;
  onEditDiscount: () => void;
}

// The open receipt: its lines, the receipt discount, the total and the pay buttons, which stay
// in view however long the receipt grows.
export function ReceiptPanel(props: ReceiptPanelProps) {
  const { productById, branchAllowsNegativeStock, onPay, quickPay, onHold, onShowParked, onClear, onEditLine, onRemoveLine, onEditDiscount } = props;
  const store = useCartStore();
  const items = useCart((state) => state.items);
  const selected = useCart((state) => state.selectedItemId);
  const totals = useCartTotals();
  const oldestFirst = useMemo(() => [...items].reverse(), [items]);
  const { accrual } = useReceiptLoyalty(useTill());
  const pricesConfirmed = usePricesConfirmed();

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
  const unpayable = empty || totals.receiptTotal <= 0 || !pricesConfirmed;
  return (
    <section className="receipt" aria-label="Открытый чек">
      <ReceiptHeader productById={productById} onHold={onHold} onShowParked={onShowParked} onClear={onClear} />
      <ReceiptCustomer />
      <ReceiptDelivery />
      {empty ? (
        <div className="receipt__empty">
          <EmptyState icon={ShoppingBasket} title="Чек пуст">
            Добавьте товары из каталога: коснитесь карточки или отсканируйте штрихкод.
          </EmptyState>
        </div>
      ) : (
        <div className="receipt__scroll">
          {/* Oldest line first in the page, shown newest first by the stylesheet: a line moved to
              the top is then one DOM move, where the other order makes React move every line
              above it. */}
          <ul className="receipt__lines" aria-label="Позиции чека">
            {oldestFirst.map((line) => (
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
        </div>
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
          {accrual > 0 && (
            <div>
              <dt>Начислится бонусов</dt>
              <dd className="tabular" data-testid="receipt-bonus-accrual">
                {formatSum(accrual)}
              </dd>
            </div>
          )}
          <div className="receipt__total">
            <dt>Итого</dt>
            <dd className="tabular" data-testid="receipt-total">
              {formatSum(totals.receiptTotal)}
            </dd>
          </div>
        </dl>
        <ReceiptPriceStatus />
        {quickPay}
        <div className="receipt__pay">
          <Button icon={Split} size="large" disabled={unpayable} onPress={() => onPay(true)}>
            Разделить
          </Button>
          <Button variant="primary" size="large" disabled={unpayable} onPress={() => onPay(false)}>
            {`К оплате ${formatSum(totals.receiptTotal)}`}
          </Button>
        </div>
      </footer>
    </section>
  );
}
