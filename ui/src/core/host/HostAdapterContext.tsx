import { createContext, useContext, type ReactNode } from 'react';
import type { HostAdapter } from './adapter';
import type { RuntimeKind } from './runtime';

// undefined means no provider above: a wiring mistake, not the browser runtime (which is null).
const HostAdapterContext = createContext<HostAdapter | null | undefined>(undefined);

export function HostAdapterProvider({
  adapter,
  children,
}: {
  adapter: HostAdapter | null;
  children: ReactNode;
}) {
  return <HostAdapterContext.Provider value={adapter}>{children}</HostAdapterContext.Provider>;
}

// The desktop host's commands, or null when the page runs in a plain browser.
export function useHostAdapter(): HostAdapter | null {
  const adapter = useContext(HostAdapterContext);
  if (adapter === undefined) {
    throw new Error('useHostAdapter() is used outside <HostAdapterProvider>');
  }
  return adapter;
}

export function useRuntimeKind(): RuntimeKind {
  return useHostAdapter() ? 'desktop' : 'browser';
}
