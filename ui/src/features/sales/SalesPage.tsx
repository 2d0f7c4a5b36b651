import { useCallback, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import type { Product } from '../../domain/catalog/product';
import { paymentPrecheck } from '../../domain/checkout/checkoutGate';
import { useCart, useCartStore, useCategories, useCurrentShift, usePaymentMethods, usePricesConfirmed, useProducts, useTill, type CheckoutSlot, type QuickPaySlot } from '../../core/selling';
import { useToast } from '../../ui';
import { CatalogPanel } from './CatalogPanel';
import { ClearReceiptDialog } from './ClearReceiptDialog';
import { LineEditorDialog } from './LineEditorDialog';
import { ParkedReceiptsDialog } from './ParkedReceiptsDialog';
import { QuantityDialog } from './QuantityDialog';
import { QuickSellerPicker } from './QuickSellerPicker';
import { ReceiptDiscountDialog } from './ReceiptDiscountDialog';
import { ReceiptPanel } from './ReceiptPanel';
import { ReceiptSheetBar } from './ReceiptSheetBar';
import { useReceiptActions } from './useReceiptActions';
import './sales.css';

type Open =
  | { kind: 'none' }
  | { kind: 'line'; id: string }
  | { kind: 'discount' }
  | { kind: 'parked' }
  | { kind: 'clear' }
  | { kind: 'quantity'; product: Product }
  | { kind: 'pay'; split: boolean };

// The sales screen: the catalog beside the open receipt (a bottom sheet on a phone). The
// payment window comes in through `Checkout`, from the route table.
export function SalesPage({ Checkout, QuickPay }: { Checkout: CheckoutSlot; QuickPay?: QuickPaySlot }) {
  const till = useTill();
  const navigate = useNavigate();
  const toast = useToast();
  const products = useProducts(till);
  const categories = useCategories(till.branchId);
  const shift = useCurrentShift(till);
  // Loaded with the screen, so the payment window has its methods (and the offline copy keeps
  // them) before the backend can go away.
  usePaymentMethods();
  const actions = useReceiptActions(till);
  const pricesConfirmed = usePricesConfirmed();
  const [open, setOpen] = useState<Open>({ kind: 'none' });
  const [sheetOpen, setSheetOpen] = useState(false);
  const close = useCallback(() => setOpen({ kind: 'none' }), []);
  // Stable, so a tap re-renders only the receipt line it changed, not every row.
  const editLine = useCallback((id: string) => setOpen({ kind: 'line', id }), []);

  // The page itself does not follow the receipt's lines: a tap re-renders only what shows them.
  const cart = useCartStore();
  const editing = useCart((state) => (open.kind === 'line' ? state.items.find((line) => line.id === open.id) : undefined));

  const catalog = useMemo(() => products.data ?? [], [products.data]);
  const productById = useMemo(() => new Map(catalog.map((product) => [product.id, product])), [catalog]);
  const branchAllowsNegativeStock = till.allowNegativeStock === true;

  const { addProduct } = actions;
  const onTap = useCallback(
    (product: Product) => {
      void addProduct(product).then((outcome) => {
        if (outcome === 'needs-quantity') setOpen({ kind: 'quantity', product });
      });
    },
    [addProduct],
  );

  // The checks before any payment, the quick row's included; false when one refused.
  const precheck = () => {
    const refusal = paymentPrecheck({
      lineCount: cart.getState().items.length,
      pricesConfirmed,
      backendUnreachable: false,
      canSell: actions.can('canSell'),
      canAcceptPayment: actions.can('canAcceptPayment'),
      shiftOpen: shift.data?.status === 'open',
    });
    if (refusal) {
      toast.warning(refusal.text, { title: refusal.title });
      if (refusal.openShiftScreen) {
        void navigate('/shift');
      }
      return false;
    }
    return true;
  };
  const pay = (split: boolean) => {
    if (precheck()) setOpen({ kind: 'pay', split });
  };

  return (
    <main className={sheetOpen ? 'sales fills-window sales--sheet-open' : 'sales fills-window'}>
      <CatalogPanel
        products={catalog}
        categories={categories.data ?? []}
        loading={products.isPending && till.branchId !== ''}
        failed={products.isError && products.data === undefined}
        onRetry={() => void products.refetch()}
        onTap={onTap}
      />
      <div className="sales__receipt">
        <ReceiptPanel
          productById={productById}
          branchAllowsNegativeStock={branchAllowsNegativeStock}
          onPay={pay}
          quickPay={QuickPay && <QuickPay precheck={precheck} openWindow={pay} keysActive={open.kind === 'none'} />}
          onHold={actions.hold}
          onShowParked={() => setOpen({ kind: 'parked' })}
          onClear={() => setOpen({ kind: 'clear' })}
          onEditLine={editLine}
          onRemoveLine={actions.removeLine}
          onEditDiscount={() => {
            if (!actions.can('canApplyDiscount')) {
              toast.error('Должность не разрешает менять скидку чека.', { title: 'Нет права' });
              return;
            }
            setOpen({ kind: 'discount' });
          }}
        />
      </div>
      <ReceiptSheetBar sheetOpen={sheetOpen} onToggle={() => setSheetOpen((shown) => !shown)} onPay={() => pay(false)} />

      {open.kind === 'line' && editing && (
        <LineEditorDialog
          line={editing}
          product={editing.productId ? productById.get(editing.productId) : undefined}
          branchAllowsNegativeStock={branchAllowsNegativeStock}
          rights={{
            canChangePrice: actions.can('canChangePrice'),
            canApplyDiscount: actions.can('canApplyDiscount'),
            canChangeQuantity: actions.can('canChangeQuantity'),
          }}
          onRemove={(id) => actions.removeLine(id, 'У должности нет права удалять позицию.')}
          onClose={close}
        />
      )}
      {open.kind === 'discount' && <ReceiptDiscountDialog onClose={close} />}
      {open.kind === 'parked' && <ParkedReceiptsDialog onOpen={actions.openParked} onDelete={actions.deleteParked} onClose={close} />}
      {open.kind === 'quantity' && <QuantityDialog product={open.product} onAdd={(qty) => void actions.addProduct(open.product, qty)} onClose={close} />}
      {open.kind === 'pay' && <Checkout split={open.split} onClose={close} />}
      {open.kind === 'none' && <QuickSellerPicker />}
      <ClearReceiptDialog
        open={open.kind === 'clear'}
        onConfirm={() => {
          actions.clear();
          setSheetOpen(false);
        }}
        onClose={close}
      />
    </main>
  );
}
