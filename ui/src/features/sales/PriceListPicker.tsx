import { RETAIL_PRICE_LIST_NAME } from '../../domain/cart/cartLine';
import { usePriceLists, useReceiptPriceList } from '../../core/selling';
import { Spinner } from '../../ui';
import { useChooseReceiptPriceList } from './usePriceListActions';

const RETAIL = '';

// The open receipt's price list. While a list is being applied the choice is locked.
export function PriceListPicker() {
  const lists = usePriceLists();
  const chosen = useReceiptPriceList((state) => state.priceListId);
  const chosenName = useReceiptPriceList((state) => state.priceListName);
  const applying = useReceiptPriceList((state) => state.applying);
  const choose = useChooseReceiptPriceList();
  const offered = lists.data ?? [];
  // A list the customer brought stays shown even when the shop's lists did not load.
  const options = chosen !== null && !offered.some((list) => list.id === chosen) ? [{ id: chosen, name: chosenName }, ...offered] : offered;

  return (
    <div className="price-list-picker">
      <select
        className="price-list-picker__select"
        aria-label="Прайс-лист чека"
        title="Прайс-лист чека"
        value={chosen ?? RETAIL}
        disabled={applying}
        aria-busy={applying}
        onChange={(event) => void choose(event.target.value === RETAIL ? null : event.target.value)}
      >
        <option value={RETAIL}>{RETAIL_PRICE_LIST_NAME}</option>
        {options.map((list) => (
          <option key={list.id} value={list.id}>
            {list.name}
          </option>
        ))}
      </select>
      {applying && <Spinner size={16} />}
    </div>
  );
}
