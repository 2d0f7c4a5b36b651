import { useQuery } from '@tanstack/react-query';
import { queryString } from '../../core/api';
import { useClientCore } from '../../core';
import { mapCurrencyReport } from '../../domain/shift/currencyReport';

// One request of the currency report for one built report: `built` tells two builds over the
// same period apart, so "Создать отчет" always asks the backend again. Null asks nothing.
export interface CurrencyReportRequest {
  from: Date;
  to: Date;
  built: number;
}

export function useCurrencyReport(request: CurrencyReportRequest | null) {
  const core = useClientCore();
  return useQuery({
    queryKey: ['shift', 'currency-report', request?.from.toISOString(), request?.to.toISOString(), request?.built],
    queryFn: async () =>
      mapCurrencyReport(
        await core.request('/reports/currency' + queryString({ from: request?.from.toISOString(), to: request?.to.toISOString() })),
      ),
    enabled: request !== null,
    retry: false,
    staleTime: Infinity,
  });
}
