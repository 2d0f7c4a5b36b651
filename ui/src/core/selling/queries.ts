import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { DEFAULT_CURRENCY_CONFIG } from '../../domain/money/currency';
import type { ClientCore } from '../clientCore';
import { useAuth, useClientCore } from '../ClientCoreContext';
import { createSellingApi, type SellingApi } from './sellingApi';
import { tillClientId } from './tillClientId';

// TanStack Query hooks over the selling calls, keyed by the till's branch and register so two
// tills in one browser never share a catalog or a shift.

const apis = new WeakMap<ClientCore, SellingApi>();

export function sellingApiOf(core: ClientCore): SellingApi {
  let api = apis.get(core);
  if (!api) {
    api = createSellingApi(core.request, () => core.baseUrl());
    apis.set(core, api);
  }
  return api;
}

export function useSellingApi(): SellingApi {
  return sellingApiOf(useClientCore());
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

export const sellingKeys = {
  products: (till: Pick<Till, 'branchId' | 'registerId' | 'sourceClientId'>) => ['products', till.branchId, till.registerId, till.sourceClientId] as const,
  categories: (branchId: string) => ['categories', branchId] as const,
  currencyConfig: ['currency-config'] as const,
  paymentMethods: ['payment-methods'] as const,
  shift: (till: Pick<Till, 'branchId' | 'registerId'>) => ['shift', till.branchId, till.registerId] as const,
  sales: (branchId: string) => ['sales', branchId] as const,
  finance: (branchId: string) => ['finance', branchId] as const,
};

export function useProducts(till: Till) {
  const api = useSellingApi();
  return useQuery({
    queryKey: sellingKeys.products(till),
    queryFn: () => api.products({ branchId: till.branchId, registerId: till.registerId, sourceClientId: till.sourceClientId }),
    enabled: till.branchId !== '',
    staleTime: 30_000,
  });
}

export function useCategories(branchId: string) {
  const api = useSellingApi();
  return useQuery({
    queryKey: sellingKeys.categories(branchId),
    queryFn: () => api.categories(branchId),
    enabled: branchId !== '',
    staleTime: 5 * 60_000,
  });
}

// The currency configuration, with the defaults until (or unless) the backend answers.
export function useCurrencyConfig() {
  const api = useSellingApi();
  const query = useQuery({ queryKey: sellingKeys.currencyConfig, queryFn: () => api.currencyConfig(), staleTime: 30_000 });
  return query.data ?? DEFAULT_CURRENCY_CONFIG;
}

export function usePaymentMethods() {
  const api = useSellingApi();
  return useQuery({ queryKey: sellingKeys.paymentMethods, queryFn: () => api.paymentMethods(), staleTime: 5 * 60_000 });
}

export function useCurrentShift(till: Till) {
  const api = useSellingApi();
  return useQuery({
    queryKey: sellingKeys.shift(till),
    queryFn: () => api.currentShift({ storeId: till.branchId, registerId: till.registerId, userId: till.userId || undefined }),
    enabled: till.registerId !== '',
  });
}

export function useSales(branchId: string) {
  const api = useSellingApi();
  return useQuery({ queryKey: sellingKeys.sales(branchId), queryFn: () => api.sales({ branchId }), enabled: branchId !== '' });
}

export function useFinanceWorkspace(branchId: string, enabled: boolean) {
  const api = useSellingApi();
  return useQuery({
    queryKey: sellingKeys.finance(branchId),
    queryFn: () => api.financeWorkspace(branchId),
    enabled: enabled && branchId !== '',
    staleTime: 0,
  });
}

// What a finished sale, shift change or cash operation makes stale.
export function useSellingRefresh() {
  const client = useQueryClient();
  return useMemo(
    () => ({
      afterSale: (till: Till) => {
        void client.invalidateQueries({ queryKey: sellingKeys.shift(till) });
        void client.invalidateQueries({ queryKey: sellingKeys.products(till) });
        void client.invalidateQueries({ queryKey: sellingKeys.sales(till.branchId) });
      },
      shift: (till: Till) => {
        void client.invalidateQueries({ queryKey: sellingKeys.shift(till) });
        void client.invalidateQueries({ queryKey: sellingKeys.sales(till.branchId) });
      },
      finance: (till: Till) => void client.invalidateQueries({ queryKey: sellingKeys.finance(till.branchId) }),
      products: (till: Till) => void client.invalidateQueries({ queryKey: sellingKeys.products(till) }),
    }),
    [client],
  );
}
