import type { QueryClient } from '@tanstack/react-query';
import type { ClientCore } from '../core';

const running = new Set<string>();

// Fills the query cache for the first screens after sign-in: the first catalog pages, categories
// and currency; failures are ignored. One run per store, register and user at a time.
export function startWarmup(core: ClientCore, queryClient: QueryClient): () => void {
  const { store, register, user } = core.auth.getState();
  if (!store || !register) return () => undefined;
  const key = [store.id, register.id, user?.id ?? ''].join(':');
  if (running.has(key)) return () => undefined;
  running.add(key);
  const low = document.documentElement.dataset.posPerformance === 'low';
  const pageSize = low ? 80 : 200;
  const context = { branchId: store.id, registerId: register.id, userId: user?.id ?? '', sourceClientId: core.clientId };
  const tasks = [
    () =>
      queryClient.prefetchQuery({
        queryKey: ['products', store.id, register.id, core.clientId, '', 'Все'],
        queryFn: () => core.shop.getProductsPage(context, { limit: pageSize, offset: 0, category: 'Все' }),
      }),
    () => queryClient.prefetchQuery({ queryKey: ['product-categories', store.id], queryFn: () => core.shop.getProductCategories(store.id) }),
    () => queryClient.prefetchQuery({ queryKey: ['currency-config'], queryFn: () => core.shop.getCurrencyConfig() }),
  ];
  if (!low && user) {
    tasks.push(() =>
      queryClient.prefetchQuery({ queryKey: ['shift-summary', store.id, register.id, user.id], queryFn: () => core.shop.getShiftSummary(context), staleTime: 60_000 }),
    );
  }
  let cancelled = false;
  const concurrency = low ? 1 : 3;
  let index = 0;
  const worker = async () => {
    while (!cancelled && index < tasks.length) {
      await tasks[index++]?.().catch(() => undefined);
    }
  };
  void Promise.all(Array.from({ length: concurrency }, worker)).finally(() => running.delete(key));
  return () => {
    cancelled = true;
  };
}
