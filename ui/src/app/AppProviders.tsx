import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { HostAdapterProvider, type HostAdapter } from '../core/host';
import { ToastProvider } from '../ui';

export interface AppServices {
  hostAdapter: HostAdapter | null;
  queryClient: QueryClient;
}

// Everything a screen may reach through context, in one place, so tests can render any screen
// with fakes by passing other services.
export function AppProviders({ services, children }: { services: AppServices; children: ReactNode }) {
  return (
    <QueryClientProvider client={services.queryClient}>
      <HostAdapterProvider adapter={services.hostAdapter}>
        <ToastProvider>{children}</ToastProvider>
      </HostAdapterProvider>
    </QueryClientProvider>
  );
}
