import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import type { Product } from '../../../domain/catalog/product';
import { usableMethods } from '../../../domain/checkout/paymentMethods';
import type { SaleRequest } from '../../../domain/checkout/saleRequest';
import { DEFAULT_CURRENCY_CONFIG } from '../../../domain/money/currency';
import { productsAfterSale } from '../../../domain/sale/offlineSale';
import { useAuth, useClientCore } from '../../ClientCoreContext';
import { withPendingSales } from '../../data/shopData';
import { rereadShift } from './rereadShift';
import type { SellingApi } from '../api/sellingApi';
import { tillClientId } from '../api/tillClientId';

// TanStack Query hooks over the selling data. Reads go through the data service, so a till
// without its backend answers from the offline copy. Products, sales, the shift and the finance
// workspace, the categories and the currency configuration come from it as the domain's records;
// the lists it keeps as the backend sent them (payment methods) are mapped on the way out. The keys start with the names the
// realtime events refresh, and carry the till's branch and register so two tills in one browser
// never share a catalog or a shift.

export function useSellingApi(): SellingApi {
  return useClientCore().selling.api;
}

export interface Till {
  branchId: string;
  branchName: string;
  registerId: string;
  registerName: string;
  userId: string;
  sourceClientId: string;
  // The branch lets tills sell below zero; null when the session names no branch.
  allowNegativeStock: boolean | null;
}

export function useTill(): Till {
  const core = useClientCore();
  const store = useAuth((state) => state.store);
  const register = useAuth((state) => state.register);
  const userId = useAuth((state) => state.user?.id ?? '');
  return useMemo(
    () => ({
      branchId: store?.id ?? '',
      branchName: store?.name ?? '',
      registerId: register?.id ?? '',
      registerName: register?.name ?? '',
      userId,
      sourceClientId: tillClientId(core.local),
      allowNegativeStock: store ? store.allowNegativeStock : null,
    }),
    [core, store, register, userId],
  );
}

type TillKey = Pick<Till, 'branchId' | 'registerId' | 'sourceClientId'>;

export const sellingKeys = {
  products: (till: TillKey) => ['products', till.branchId, till.registerId, till.sourceClientId] as const,
  categories: (branchId: string) => ['product-categories', branchId] as const,
  currencyConfig: ['currency-config'] as const,
  paymentMethods: ['payment-methods'] as const,
  shift: (till: Pick<Till, 'branchId' | 'registerId' | 'userId'>) => ['shift-summary', till.branchId, till.registerId, till.userId] as const,
  sales: (branchId: string) => ['sales', branchId] as const,
  finance: (branchId: string) => ['finance', branchId] as const,
};

const contextOf = (till: Till) => ({ branchId: till.branchId, registerId: till.registerId, userId: till.userId, sourceClientId: till.sourceClientId });

export function useProducts(till: Till) {
  const core = useClientCore();
  return useQuery({
    queryKey: sellingKeys.products(till),
    queryFn: () => core.shop.catalog(contextOf(till)),
    enabled: till.branchId !== '',
    staleTime: 30_000,
  });
}

export function useCategories(branchId: string) {
  const core = useClientCore();
  return useQuery({
    queryKey: sellingKeys.categories(branchId),
    queryFn: () => core.shop.getProductCategories(branchId),
    enabled: branchId !== '',
    staleTime: 5 * 60_000,
  });
}

// The currency configuration, with the defaults until (or unless) the backend or the copy answers.
export function useCurrencyConfig() {
  const core = useClientCore();
  const query = useQuery({
    queryKey: sellingKeys.currencyConfig,
    queryFn: () => core.shop.getCurrencyConfig(),
    staleTime: 30_000,
  });
  return query.data ?? DEFAULT_CURRENCY_CONFIG;
}

export function usePaymentMethods() {
  const core = useClientCore();
  return useQuery({ queryKey: sellingKeys.paymentMethods, queryFn: () => core.shop.getPaymentMethods(), select: usableMethods, staleTime: 5 * 60_000 });
}

export function useCurrentShift(till: Till) {
  const core = useClientCore();
  return useQuery({
    queryKey: sellingKeys.shift(till),
    queryFn: () => core.shop.getShiftSummary(contextOf(till)),
    enabled: till.registerId !== '',
  });
}

// The branch's journal, with this till's sales that still wait in the queue.
export function useSales(branchId: string) {
  const core = useClientCore();
  return useQuery({
    queryKey: sellingKeys.sales(branchId),
    queryFn: async () => {
      const sales = await core.shop.getSales(branchId);
      const copy = (await core.offline.current()).cache.sales;
      return withPendingSales(sales, copy);
    },
    enabled: branchId !== '',
  });
}

export function useFinanceWorkspace(branchId: string, enabled: boolean) {
  const core = useClientCore();
  return useQuery({
    queryKey: sellingKeys.finance(branchId),
    queryFn: () => core.shop.getFinanceWorkspace(branchId),
    enabled: enabled && branchId !== '',
    staleTime: 0,
  });
}

// What a finished sale, shift change or cash operation makes stale. The shift prefers the copy, so
// after a change it is read from the backend (the copy answers when that is away).
export function useSellingRefresh() {
  const client = useQueryClient();
  const core = useClientCore();
  return useMemo(() => {
    const shift = (till: Till) =>
      rereadShift(client, sellingKeys.shift(till), {
        copy: () => core.shop.getShiftSummary(contextOf(till)),
        backend: () => core.shop.getShiftSummary(contextOf(till), { forceRemote: true }),
      });
    return {
      afterSale: (till: Till) => {
        void shift(till);
        void client.invalidateQueries({ queryKey: sellingKeys.products(till) });
        void client.invalidateQueries({ queryKey: sellingKeys.sales(till.branchId) });
      },
      // A sale kept offline: the copy already counts it in the journal and the shift.
      queued: (till: Till) => {
        void client.invalidateQueries({ queryKey: sellingKeys.shift(till) });
        void client.invalidateQueries({ queryKey: sellingKeys.sales(till.branchId) });
      },
      // Settles once the screens know the change, so a screen can wait for it before moving on.
      shift: (till: Till) => {
        void client.invalidateQueries({ queryKey: sellingKeys.sales(till.branchId) });
        return shift(till);
      },
      finance: (till: Till) => void client.invalidateQueries({ queryKey: sellingKeys.finance(till.branchId) }),
      products: (till: Till) => void client.invalidateQueries({ queryKey: sellingKeys.products(till) }),
      // What a receipt took is gone from the catalog until the backend's figures come back.
      takeFromCatalog: (till: Till, items: SaleRequest['items']) =>
        void client.setQueryData<Product[]>(sellingKeys.products(till), (products) => products && productsAfterSale(products, items)),
    };
  }, [client, core]);
}
