import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { ClientCoreProvider, type ClientCore } from '../core';
import { HostAdapterProvider, type HostAdapter } from '../core/host';
import { TillPrintingContext, type TillPrinting } from '../core/printJobs';
import { ToastProvider } from '../ui';

export interface AppServices {
  hostAdapter: HostAdapter | null;
  queryClient: QueryClient;
  core: ClientCore;
  // Made with the core and the query cache it reads.
  printing: TillPrinting;
}

// Everything a screen may reach through context, in one place, so tests can render any screen
// with fakes by passing other services.
export function AppProviders({ services, children }: { services: AppServices; children: ReactNode }) {
  return (
    <QueryClientProvider client={services.queryClient}>
      <HostAdapterProvider adapter={services.hostAdapter}>
        <ClientCoreProvider core={services.core}>
          <TillPrintingContext.Provider value={services.printing}>
            <ToastProvider>{children}</ToastProvider>
          </TillPrintingContext.Provider>
        </ClientCoreProvider>
      </HostAdapterProvider>
    </QueryClientProvider>
  );
}
