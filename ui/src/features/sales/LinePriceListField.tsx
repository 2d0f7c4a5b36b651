import { useState } from 'react';
import { RETAIL_PRICE_LIST_NAME } from '../../domain/cart/cartLine';
import { effectivePrice } from '../../domain/pricing/priceLists';
import { messageOr, usePriceLists, usePriceResolver } from '../../core/selling';
import { Spinner, useToast } from '../../ui';

export interface LinePriceList {
  id: string | null;
  name: string;
}

export interface LinePriceListFieldProps {
  productId: string;
  // The product's retail price, which a list without a price for it falls back to.
  retailPrice: number;
  value: string | null;
  disabled: boolean;
  onPriced: (price: number, list: LinePriceList) => void;
}

const RETAIL = '';

// One line's own price list: resolves this product's price under the chosen list and hands it to
// the editor's price field; the rest of the receipt keeps its prices.
export function LinePriceListField({ productId, retailPrice, value, disabled, onPriced }: LinePriceListFieldProps) {
  const lists = usePriceLists();
  const resolve = usePriceResolver();
  const toast = useToast();
  const [busy, setBusy] = useState(false);

  const choose = async (chosen: string) => {
    if (chosen === RETAIL) {
      onPriced(retailPrice, { id: null, name: RETAIL_PRICE_LIST_NAME });
      return;
    }
    setBusy(true);
    try {
      const result = await resolve(chosen, [productId]);
      const row = result.prices.find((price) => price.productId === productId);
      const name = result.priceList.name || lists.data?.find((list) => list.id === chosen)?.name || chosen;
      onPriced(effectivePrice(row, { price: retailPrice }), row ? { id: chosen, name } : { id: null, name: RETAIL_PRICE_LIST_NAME });
    } catch (error) {
      toast.error(messageOr(error, 'Повторите попытку.'), { title: 'Не удалось изменить цену позиции' });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="line-price-list">
      <label className="line-price-list__label">
        <span>Прайс-лист позиции</span>
        <span className="line-price-list__control">
          <select
            className="price-list-picker__select"
            value={value ?? RETAIL}
            disabled={disabled || busy}
            aria-busy={busy}
            onChange={(event) => void choose(event.target.value)}
          >
            <option value={RETAIL}>{RETAIL_PRICE_LIST_NAME}</option>
            {(lists.data ?? []).map((list) => (
              <option key={list.id} value={list.id}>
                {list.name}
              </option>
            ))}
          </select>
          {busy && <Spinner size={16} />}
        </span>
      </label>
      <p className="line-price-list__note">Цена изменится только у этой позиции. Выбор в верхней панели применяется ко всему чеку.</p>
    </div>
  );
}
