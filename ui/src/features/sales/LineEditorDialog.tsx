import { useState } from 'react';
import type { Product } from '../../domain/catalog/product';
import { updateItem } from '../../domain/cart/cart';
import { RETAIL_PRICE_LIST_NAME, screenQuantity, screenQuantityCap, type CartLine } from '../../domain/cart/cartLine';
import { formatQuantity, formatSum, normaliseQuantity } from '../../domain/money/money';
import { lineEditorTotals } from '../../domain/pricing/discounts';
import { gateRefusal, useApprove, useCartStore } from '../../core/selling';
import { Button, Dialog, displayKeypadValue, NumericKeypad, useToast } from '../../ui';
import { LinePriceListField, type LinePriceList } from './LinePriceListField';

type Field = 'qty' | 'price' | 'discount';

export interface LineEditorRights {
  canChangePrice: boolean;
  canApplyDiscount: boolean;
  canChangeQuantity: boolean;
}

export interface LineEditorDialogProps {
  line: CartLine;
  product: Product | undefined;
  branchAllowsNegativeStock: boolean;
  rights: LineEditorRights;
  onRemove: (id: string) => void;
  onClose: () => void;
}

const FIELD_LABELS: Record<Field, string> = { qty: 'Количество', price: 'Цена', discount: 'Скидка' };

function asText(value: number): string {
  return value === 0 ? '' : String(value);
}

// Quantity, price and discount of one line, typed on a keypad; the total follows live.
export function LineEditorDialog({ line, product, branchAllowsNegativeStock, rights, onRemove, onClose }: LineEditorDialogProps) {
  const store = useCartStore();
  const toast = useToast();
  const approve = useApprove();
  const isBouquet = line.type === 'bouquet';
  const editable: Record<Field, boolean> = {
    qty: rights.canChangeQuantity && !isBouquet,
    price: rights.canChangePrice,
    discount: rights.canApplyDiscount,
  };
  const fields = (['qty', 'price', 'discount'] as const).filter((field) => field !== 'qty' || !isBouquet);
  const [active, setActive] = useState<Field>(fields.find((field) => editable[field]) ?? 'qty');
  const [values, setValues] = useState<Record<Field, string>>({
    qty: String(line.qty),
    price: asText(line.price),
    discount: asText(line.discount),
  });
  const [lineList, setLineList] = useState<LinePriceList>({ id: line.priceListId ?? null, name: line.priceListName ?? RETAIL_PRICE_LIST_NAME });
  const retailPrice = product?.price ?? line.basePrice;
  const number = (field: Field) => Number(values[field] || '0');
  const live = lineEditorTotals(number('price'), number('qty'), number('discount'), 'UZS');

  const save = async () => {
    const requested = isBouquet ? 1 : editable.qty ? normaliseQuantityOrZero(number('qty')) : line.qty;
    if (requested <= 0) {
      toast.warning('Введите количество больше нуля.', { title: 'Количество не указано' });
      return;
    }
    const cap = screenQuantityCap(line, product, branchAllowsNegativeStock);
    const qty = isBouquet ? 1 : screenQuantity(line.qty, requested, cap);
    const price = editable.price ? number('price') : line.price;
    const totals = lineEditorTotals(price, qty, number('discount'), 'UZS');
    const discount = editable.discount ? totals.discount : line.discount;
    const keys = [
      ...(price !== line.price ? ['pos.sales.changePrice'] : []),
      ...(discount !== line.discount ? ['pos.sales.applyDiscount'] : []),
      ...(qty !== line.qty ? ['pos.sales.changeQuantity'] : []),
    ];
    try {
      await approve(keys);
    } catch (error) {
      const refusal = gateRefusal(error);
      toast.error(refusal.text, { title: refusal.title });
      return;
    }
    const listPatch = editable.price ? { priceListId: lineList.id, priceListName: lineList.name } : {};
    store.getState().apply((state) => updateItem(state, line.id, { qty, price, discount, basePrice: retailPrice, ...listPatch }));
    onClose();
  };

  return (
    <Dialog
      open
      title={line.name}
      onClose={onClose}
      actions={
        <>
          <Button variant="danger" onPress={() => { onRemove(line.id); onClose(); }}>
            Удалить позицию
          </Button>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={save}>
            Сохранить
          </Button>
        </>
      }
    >
      <div className="line-editor">
        <div className="line-editor__fields" role="radiogroup" aria-label="Что изменить">
          {fields.map((field) => (
            <button
              key={field}
              type="button"
              role="radio"
              aria-checked={active === field}
              disabled={!editable[field]}
              className={active === field ? 'value-tile value-tile--active' : 'value-tile'}
              onClick={() => setActive(field)}
            >
              <span className="value-tile__label">{FIELD_LABELS[field]}</span>
              <span className="value-tile__value tabular">
                {field === 'qty' ? displayKeypadValue(values.qty) || '0' : formatSum(number(field))}
              </span>
            </button>
          ))}
        </div>
        <NumericKeypad
          label={FIELD_LABELS[active]}
          value={values[active]}
          decimals={active === 'qty' ? 3 : 0}
          maxLength={active === 'qty' ? 9 : 12}
          disabled={!editable[active]}
          onChange={(value) => setValues((current) => ({ ...current, [active]: value }))}
        />
        <dl className="line-editor__total">
          <div>
            <dt>Сумма</dt>
            <dd className="tabular">{formatSum(live.gross)}</dd>
          </div>
          <div>
            <dt>Скидка</dt>
            <dd className="tabular">{formatSum(live.discount)}</dd>
          </div>
          <div className="line-editor__grand">
            <dt>Итого по позиции</dt>
            <dd className="tabular" data-testid="line-editor-total">
              {formatSum(live.total)}
            </dd>
          </div>
        </dl>
        {line.productId !== undefined && (
          <LinePriceListField
            productId={line.productId}
            retailPrice={retailPrice}
            value={lineList.id}
            disabled={!editable.price}
            onPriced={(price, list) => {
              setValues((current) => ({ ...current, price: asText(price) }));
              setLineList(list);
            }}
          />
        )}
        {!isBouquet && <p className="line-editor__hint">В остатке: {formatQuantity(product?.stock ?? line.stock ?? 0)}</p>}
      </div>
    </Dialog>
  );
}

function normaliseQuantityOrZero(value: number): number {
  return value > 0 ? normaliseQuantity(value) : 0;
}
