import { useCallback } from 'react';
import { useClientCore } from '../../ClientCoreContext';
import type { ClientCore } from '../../clientCore';

// Asks the admin-approval gate for the permission keys the signed-in employee's role may lack.
// Resolves when the action may go on; rejects with the reason when it may not.
export function approveKeys(core: ClientCore, keys: readonly string[]): Promise<true> {
  const gate = core.approval.gate;
  if (gate) {
    return gate.ensureApproved(core.auth.getState().user, keys);
  }
  return core.approval.request({ permissions: [...keys], local: true }).then(() => true as const);
}

export function useApprove(): (keys: readonly string[]) => Promise<true> {
  const core = useClientCore();
  return useCallback((keys) => approveKeys(core, keys), [core]);
}
