import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { useAuth, useClientCore } from '../core';
import { useTillPrinting } from '../core/printJobs';
import { tillClientId } from '../core/selling';
import { startWorkingSession } from '../core/session/workingSession';
import { startCurrencyRefresher } from '../core/shell/currencyRefresher';
import { hasAnyRoute, hasWorkRoute } from '../core/shell/routeRules';
import { hasCapability } from '../domain/access/capabilities';
import { useToast } from '../ui';
import { startWarmup } from './warmup';

// The background services of a working session, for a user who has work at this till. They
// restart when the employee, branch or register changes.
export function WorkingSessionServices() {
  const core = useClientCore();
  const queryClient = useQueryClient();
  const printing = useTillPrinting();
  const toast = useToast();
  const navigate = useNavigate();
  const user = useAuth((state) => state.user);
  const userId = user?.id ?? '';
  const storeId = useAuth((state) => state.store?.id ?? '');
  const registerId = useAuth((state) => state.register?.id ?? '');
  const working = hasWorkRoute(user) || hasAnyRoute(user);

  useEffect(() => {
    if (!working || !storeId || !registerId) return undefined;
    const stop = startWorkingSession({
      core,
      window,
      refetch: (keys) => {
        for (const key of keys) void queryClient.invalidateQueries({ queryKey: [key], refetchType: 'active' });
      },
      clearQueries: () => {
        void queryClient.cancelQueries();
        queryClient.clear();
      },
      notify: ({ tone, title, description }) => toast[tone](description, { title }),
      goToLogin: () => void navigate('/login', { replace: true }),
    });
    const profile = document.documentElement.dataset.posPerformance === 'low' ? 'low' : 'standard';
    const stopWarmup = startWarmup(
      {
        shop: core.shop,
        till: { branchId: storeId, registerId, userId, sourceClientId: tillClientId(core.local) },
        profile,
        canViewFinance: hasCapability(core.auth.getState().user, 'canViewShiftFinance'),
      },
      queryClient,
    );
    const stopCurrency = startCurrencyRefresher({
      profile,
      pageVisible: () => document.visibilityState !== 'hidden',
      // Every cached currency query, shown or not, so an opened payment dialog has today's rate.
      refresh: () => void queryClient.invalidateQueries({ queryKey: ['currency-config'], refetchType: 'all' }),
    });
    return () => {
      stop();
      stopWarmup();
      stopCurrency();
    };
  }, [core, queryClient, toast, navigate, working, userId, storeId, registerId]);

  // On the desktop, the print agent prints what the shop's other tills send here. Its own effect,
  // so that nothing but a new employee, branch or register restarts it.
  useEffect(() => {
    if (!working || !storeId || !registerId || !core.host) return undefined;
    return printing.startAgent({ lowPerformance: document.documentElement.dataset.posPerformance === 'low' });
  }, [core, printing, working, userId, storeId, registerId]);

  return null;
}
