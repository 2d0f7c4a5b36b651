import { useEffect } from 'react';
import { useAuth } from '../core';
import { useHostAdapter } from '../core/host';
import { startAutoUpdate } from '../core/shell/autoUpdate';

// Inside the desktop host, while someone is signed in, the till checks for its assigned update
// and installs it. A browser, or a host without the update commands, has nothing to do here.
export function AutomaticUpdate() {
  const host = useHostAdapter();
  const signedIn = useAuth((state) => state.isAuthenticated);
  useEffect(() => {
    if (!host || !signedIn || typeof host.checkForAppUpdate !== 'function' || typeof host.installAppUpdate !== 'function') return undefined;
    return startAutoUpdate({
      check: () => host.checkForAppUpdate(),
      install: () => host.installAppUpdate(),
      profile: document.documentElement.dataset.posPerformance === 'low' ? 'low' : 'standard',
      onOnline: (listener) => {
        window.addEventListener('online', listener);
        return () => window.removeEventListener('online', listener);
      },
    });
  }, [host, signedIn]);
  return null;
}
