import { useQuery } from '@tanstack/react-query';
import { useStore } from 'zustand';
import { mapPriceLists, pricesConfirmed } from '../../../domain/pricing/priceLists';
import { useClientCore } from '../../ClientCoreContext';
import { useCart } from './useCart';
import type { ReceiptPriceList, ReceiptPriceListState } from '../stores/receiptPriceList';

export function useReceiptPriceListController(): ReceiptPriceList {
  return useClientCore().selling.receiptPriceList;
}

export function useReceiptPriceList<T>(select: (state: ReceiptPriceListState) => T): T {
  return useStore(useReceiptPriceListController().store, select);
}

// Whether paying may go on; follows the cart as well as the list's own state.
export function usePricesConfirmed(): boolean {
  const controller = useReceiptPriceListController();
  const { priceListId, prices, applying, resolving } = useStore(controller.store);
  const items = useCart((state) => state.items);
  return !applying && pricesConfirmed(items, priceListId, new Set(prices.keys()), resolving > 0);
}

// The shop's active price lists, through the offline copy.
export function usePriceLists() {
  const core = useClientCore();
  return useQuery({ queryKey: ['price-lists'], queryFn: () => core.shop.getPriceLists(), select: mapPriceLists, staleTime: 5 * 60_000 });
}

export function usePriceResolver() {
  return useClientCore().selling.prices;
}
