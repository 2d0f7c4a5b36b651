import { useQueryClient } from '@tanstack/react-query';
import { useRef } from 'react';
import { useClientCore } from '../../core';
import { fullSyncOutcome } from '../../core/shell/connectionStatus';
import { useToast } from '../../ui';

// The full sync of the top bar: one at a time, then every cached query is refetched.
export function useFullSync(): () => Promise<void> {
  const core = useClientCore();
  const toast = useToast();
  const queryClient = useQueryClient();
  const running = useRef(false);
  return async () => {
    if (running.current) return;
    running.current = true;
    try {
      const result = await core.sync.runFullSync(core.clientId);
      await queryClient.invalidateQueries();
      const outcome = fullSyncOutcome(result);
      toast[outcome.tone](outcome.description, { title: outcome.title });
    } catch (error) {
      const outcome = fullSyncOutcome({ error });
      toast.error(outcome.description, { title: outcome.title });
    } finally {
      running.current = false;
    }
  };
}
