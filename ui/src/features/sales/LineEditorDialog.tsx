import { useState } from 'react';
import type { Product } from '../../domain/catalog/product';
import { updateItem } from '../../domain/cart/cart';
import { RETAIL_PRICE_LIST_NAME, screenQuantity, screenQuantityCap, type CartLine } from '../../domain/cart/cartLine';
import { acceptedCurrencies, currencyDecimals, effectiveRate, formatMoney, type CurrencyCode } from '../../domain/money/currency';
import { formatQuantity, normaliseQuantity } from '../../domain/money/money';
import { lineEditorTotals } from '../../domain/pricing/discounts';
import { convertEntered, inCurrency, savedLineMoney, type EditorCurrency } from '../../domain/pricing/lineEditorCurrency';
import { lineCurrency } from '../../domain/pricing/lineCurrency';
import { gateRefusal, useApprove, useCartStore, useCurrencyConfig } from '../../core/selling';
import { Button, ChoiceChip, Dialog, displayKeypadValue, NumericKeypad, useToast } from '../../ui';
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
  // Answers whether the line went (the approval may be refused, and then the editor stays).
  onRemove: (id: string) => Promise<boolean>;
  onClose: () => void;
}

const FIELD_LABELS: Record<Field, string> = { qty: 'Количество', price: 'Цена', discount: 'Скидка' };

function asText(value: number): string {
  return value === 0 ? '' : String(value);
}

// Whole sum: up to 12 digits; dollars and roubles: up to 9 before the comma and 2 after.
function moneyDigits(currency: CurrencyCode): number {
  return currencyDecimals(currency) === 0 ? 12 : 11;
}

// Quantity, price and discount of one line, typed on a keypad; the total follows live.
export function LineEditorDialog({ line, product, branchAllowsNegativeStock, rights, onRemove, onClose }: LineEditorDialogProps) {
  const store = useCartStore();
  const toast = useToast();
  const approve = useApprove();
  const config = useCurrencyConfig();
  // Price and discount are typed in the line's currency (the receipt's when it has none of its own).
  const at = (currency: CurrencyCode): EditorCurrency => ({
    currency,
    rate: effectiveRate(currency, config, currency === line.currency ? line.exchangeRate : undefined),
  });
  const [money, setMoney] = useState<EditorCurrency>(() => at(lineCurrency(line, { config, receiptCurrency: config.salesCurrency })));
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
    price: asText(inCurrency(line.price, money)),
    discount: asText(inCurrency(line.discount, money)),
  });
  const [lineList, setLineList] = useState<LinePriceList>({ id: line.priceListId ?? null, name: line.priceListName ?? RETAIL_PRICE_LIST_NAME });
  const retailPrice = product?.price ?? line.basePrice;
  const number = (field: Field) => Number(values[field] || '0');
  const live = lineEditorTotals(number('price'), number('qty'), number('discount'), money.currency);

  const changeCurrency = (currency: CurrencyCode) => {
    const next = at(currency);
    const convert = (field: 'price' | 'discount') => asText(convertEntered(number(field), money, next));
    setValues((current) => ({ ...current, price: convert('price'), discount: convert('discount') }));
    setMoney(next);
  };

  const save = async () => {
    const requested = isBouquet ? 1 : editable.qty ? normaliseQuantityOrZero(number('qty')) : line.qty;
    if (requested <= 0) {
      toast.warning('Введите количество больше нуля.', { title: 'Количество не указано' });
      return;
    }
    const cap = screenQuantityCap(line, product, branchAllowsNegativeStock);
    const qty = isBouquet ? 1 : screenQuantity(line.qty, requested, cap);
    const saved = savedLineMoney(editable.price ? number('price') : inCurrency(line.price, money), qty, number('discount'), money);
    const price = editable.price ? saved.price : line.price;
    const discount = editable.discount ? saved.discount : line.discount;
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
    const currencyPatch = config.multiCurrencyEnabled ? { currency: money.currency, exchangeRate: money.rate } : {};
    store.getState().apply((state) => updateItem(state, line.id, { qty, price, discount, basePrice: retailPrice, ...listPatch, ...currencyPatch }));
    onClose();
  };

  return (
    <Dialog
      open
      title={line.name}
      onClose={onClose}
      actions={
        <>
          <Button
            variant="danger"
            onPress={async () => {
              if (await onRemove(line.id)) {
                onClose();
              }
            }}
          >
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
                {field === 'qty' ? displayKeypadValue(values.qty) || '0' : formatMoney(number(field), money.currency)}
              </span>
            </button>
          ))}
        </div>
        {config.multiCurrencyEnabled && (
          <div className="line-editor__currency" role="radiogroup" aria-label="Валюта позиции">
            {acceptedCurrencies(config).map((code) => (
              <ChoiceChip key={code} role="radio" active={code === money.currency} onSelect={() => changeCurrency(code)}>
                {code}
              </ChoiceChip>
            ))}
          </div>
        )}
        <NumericKeypad
          // A new keypad per field: the first key typed into a field replaces its value.
          key={active}
          label={FIELD_LABELS[active]}
          value={values[active]}
          decimals={active === 'qty' ? 3 : currencyDecimals(money.currency)}
          maxLength={active === 'qty' ? 9 : moneyDigits(money.currency)}
          disabled={!editable[active]}
          onChange={(value) => setValues((current) => ({ ...current, [active]: value }))}
        />
        <dl className="line-editor__total">
          <div>
            <dt>Сумма</dt>
            <dd className="tabular">{formatMoney(live.gross, money.currency)}</dd>
          </div>
          <div>
            <dt>Скидка</dt>
            <dd className="tabular">{formatMoney(live.discount, money.currency)}</dd>
          </div>
          <div className="line-editor__grand">
            <dt>Итого по позиции</dt>
            <dd className="tabular" data-testid="line-editor-total">
              {formatMoney(live.total, money.currency)}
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
              setValues((current) => ({ ...current, price: asText(inCurrency(price, money)) }));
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
