import type { QueryClient } from '@tanstack/react-query';
import type { ShopData } from '../core/data/shopData';
import { sellingKeys } from '../core/selling';
import type { PerformanceProfile } from '../core/shell/performanceProfile';

// Fills the query cache for the first screens after sign-in, under the keys those screens read:
// the catalog's first pages, categories and currency, and on a till that can afford it the
// shift and the branch's finance workspace. Every failure is ignored; the screens fetch again.

export interface WarmupTill {
  branchId: string;
  registerId: string;
  userId: string;
  sourceClientId: string;
}

export interface WarmupDeps {
  shop: Pick<ShopData, 'getProductsPage' | 'getProductCategories' | 'getCurrencyConfig' | 'getShiftSummary' | 'getFinanceWorkspace'>;
  till: WarmupTill;
  profile: PerformanceProfile;
  // The finance workspace answers only employees allowed to see the shift's money.
  canViewFinance: boolean;
}

export const WARMUP_LIMITS = {
  standard: { pageSize: 200, products: 600, concurrency: 3 },
  low: { pageSize: 80, products: 80, concurrency: 1 },
} as const;

const FRESH_MS = 120_000;
const running = new Set<string>();

// The catalog's pages by name up to the limit. The sales screen shows the whole catalog, so the
// pages go into its cache only when they are the whole catalog; otherwise they have still passed
// through the offline copy, which the screen's own read then finds warm.
async function warmCatalog(deps: WarmupDeps, queryClient: QueryClient): Promise<void> {
  const { pageSize, products: limit } = WARMUP_LIMITS[deps.profile];
  const rows: Awaited<ReturnType<WarmupDeps['shop']['getProductsPage']>>['products'] = [];
  for (let offset = 0; offset < limit; offset += pageSize) {
    const page = await deps.shop.getProductsPage(deps.till, { limit: Math.min(pageSize, limit - offset), offset, category: 'Все' });
    rows.push(...page.products);
    if (offset + page.products.length >= page.total || page.products.length === 0) {
      const key = sellingKeys.products(deps.till);
      if (queryClient.getQueryData(key) === undefined) queryClient.setQueryData(key, rows);
      return;
    }
  }
}

function warmupTasks(deps: WarmupDeps, queryClient: QueryClient): Array<() => Promise<unknown>> {
  const { shop, till } = deps;
  const tasks: Array<() => Promise<unknown>> = [
    () => warmCatalog(deps, queryClient),
    () =>
      queryClient.prefetchQuery({ queryKey: sellingKeys.categories(till.branchId), queryFn: () => shop.getProductCategories(till.branchId), staleTime: FRESH_MS }),
    () => queryClient.prefetchQuery({ queryKey: sellingKeys.currencyConfig, queryFn: () => shop.getCurrencyConfig(), staleTime: FRESH_MS }),
  ];
  if (deps.profile === 'standard' && till.registerId && till.userId) {
    tasks.push(() => queryClient.prefetchQuery({ queryKey: sellingKeys.shift(till), queryFn: () => shop.getShiftSummary(till), staleTime: 60_000 }));
    if (deps.canViewFinance) {
      tasks.push(() => queryClient.prefetchQuery({ queryKey: sellingKeys.finance(till.branchId), queryFn: () => shop.getFinanceWorkspace(till.branchId), staleTime: 0 }));
    }
  }
  return tasks;
}

// One run per branch, register and employee at a time; the returned function stops the tasks
// not yet started.
export function startWarmup(deps: WarmupDeps, queryClient: QueryClient): () => void {
  const key = [deps.till.branchId, deps.till.registerId, deps.till.userId].join(':');
  if (!deps.till.branchId || running.has(key)) return () => undefined;
  running.add(key);
  const tasks = warmupTasks(deps, queryClient);
  let cancelled = false;
  let next = 0;
  const worker = async () => {
    while (!cancelled && next < tasks.length) {
      await tasks[next++]?.().catch(() => undefined);
    }
  };
  void Promise.all(Array.from({ length: WARMUP_LIMITS[deps.profile].concurrency }, worker)).finally(() => running.delete(key));
  return () => {
    cancelled = true;
  };
}
