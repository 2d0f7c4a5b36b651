import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import type { JournalSale } from '../../../domain/sale/journalSale';
import { recordSaleOffline } from '../../../domain/sale/offlineSale';
import type { OfflineCache } from '../../offline/cache';

export { BONUS_INSUFFICIENT, BONUS_NEEDS_CUSTOMER, CUSTOMER_NOT_CACHED, DEBT_NEEDS_CUSTOMER } from '../../../domain/sale/saleEffects';
export { productsAfterSale } from '../../../domain/sale/offlineSale';

// A sale recorded while the backend is away, written into the copy (the rule is
// domain/sale/offlineSale.ts). Throws, changing nothing, when the sale cannot be recorded offline.
export function recordPendingSale(cache: OfflineCache, sale: SaleRequest, localId: string, createdAt: string): JournalSale {
  const { copy, sale: record } = recordSaleOffline(cache, sale, localId, createdAt);
  cache.products = [...copy.products];
  cache.customers = [...copy.customers];
  cache.bouquets = [...copy.bouquets];
  cache.shift = copy.shift;
  cache.sales = [...copy.sales];
  return record;
}
