import { QueryClient } from '@tanstack/react-query';
import { render, type RenderOptions } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement, ReactNode } from 'react';
import { AppProviders, type AppServices } from '../app/AppProviders';
import { createClientCore, type ClientCore } from '../core';
import { createTillPrinting } from '../core/printJobs';
import type { HostAdapter } from '../core/host';
import { memoryStorage, memoryStore } from '../core/storage/keyValue';
import { createHostAdapter } from '../core/host/adapter';
import { createHostChannel } from '../core/host/channel';
import { ToastProvider } from '../ui';
import { createFakeBridge } from './fakeBridge';

// Renders a widget as the app does, with toasts shown, and a user to drive it.
export function renderUi(ui: ReactElement, options?: Omit<RenderOptions, 'wrapper'>) {
  const wrapper = ({ children }: { children: ReactNode }) => <ToastProvider>{children}</ToastProvider>;
  return { user: userEvent.setup(), ...render(ui, { wrapper, ...options }) };
}

// Renders a screen inside the app's providers. No host adapter means browser mode.
export function renderScreen(ui: ReactElement, services: Partial<AppServices> = {}) {
  const hostAdapter = services.hostAdapter ?? null;
  // Tests see a failure at once instead of after retries.
  const queryClient = services.queryClient ?? new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const core = services.core ?? testCore({ host: hostAdapter });
  const all: AppServices = {
    hostAdapter,
    queryClient,
    core,
    printing: services.printing ?? createTillPrinting(core, queryClient),
    ...services,
  };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AppProviders services={all}>{children}</AppProviders>
  );
  return { user: userEvent.setup(), ...render(ui, { wrapper }) };
}

// A real adapter over a fake bridge: commands are recorded and answered by `reply`.
export function fakeHostAdapter(reply?: (name: string, args: Record<string, unknown>) => unknown): {
  adapter: HostAdapter;
  calls: ReturnType<typeof createFakeBridge>['calls'];
} {
  const fake = createFakeBridge(reply);
  return { adapter: createHostAdapter(createHostChannel(() => fake.bridge)), calls: fake.calls };
}

// A promise the test settles when it wants to.
export function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A client core on in-memory storage, talking to `fetch` (a browser till) or to a fake host.
export function testCore(
  options: { host?: HostAdapter | null; fetch?: typeof fetch; configuredBase?: string; networkUp?: () => boolean } = {},
): ClientCore {
  return createClientCore({
    host: options.host ?? null,
    configuredBase: options.configuredBase,
    networkUp: options.networkUp ?? (() => true),
    pageOrigin: 'https://shop.example',
    pageProtocol: 'https:',
    localStorage: memoryStorage() as unknown as Storage,
    sessionStorage: memoryStorage() as unknown as Storage,
    database: memoryStore(),
    ...(options.fetch ? { fetch: options.fetch } : {}),
    browserTraits: () => ({
      coarsePointer: false,
      maxTouchPoints: 0,
      screenWidth: 1280,
      screenHeight: 800,
      standalone: false,
      userAgent: 'test',
      platform: 'Linux x86_64',
    }),
  });
}
