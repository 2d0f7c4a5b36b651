import { useQuery } from '@tanstack/react-query';
import { useClientCore } from '../ClientCoreContext';
import { createPrintJobsApi } from './printJobsApi';

export const printTargetsKey = ['print-targets'] as const;

// The desktop tills that can print for this one: those whose agent has reported to the backend.
export function usePrintTargets(enabled: boolean) {
  const core = useClientCore();
  return useQuery({
    queryKey: printTargetsKey,
    queryFn: () => createPrintJobsApi(core.request).printTargets(),
    enabled,
    staleTime: 10_000,
  });
}
