import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { createQueryClient } from './queryClient';
import { createClientCore } from '../core';
import { createTillPrinting } from '../core/printJobs';
import { connectToHost, scheduleWindowReady } from '../core/host';
import { installContextMenuHandler } from '../core/shell/contextMenu';
import { markBrowserRuntime, registerOfflineShell } from '../core/shell/offlineShell';
import { PERFORMANCE_PROFILE_KEY, performanceProfile } from '../core/shell/performanceProfile';
import '../ui/styles';

const container = document.getElementById('root');
if (!container) {
  throw new Error('Root element #root is missing from index.html');
}

const hostAdapter = connectToHost(window);

function storage(kind: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    return window[kind];
  } catch {
    return null;
  }
}

// 1. The performance profile, before anything reads intervals from it.
const navigatorTraits = navigator as Navigator & { deviceMemory?: number };
const profile = performanceProfile({
  stored: storage('localStorage')?.getItem(PERFORMANCE_PROFILE_KEY) ?? null,
  userAgent: navigator.userAgent,
  deviceMemoryGb: navigatorTraits.deviceMemory,
  cores: navigator.hardwareConcurrency || undefined,
});
document.documentElement.dataset.posPerformance = profile;

// 2. The query cache.
const queryClient = createQueryClient(profile);

// 3. The secondary click opens a row's own menu.
installContextMenuHandler(document);

// 4. In a browser: its classes and the offline shell.
if (!hostAdapter) {
  markBrowserRuntime(document, navigator.userAgent, window.matchMedia?.('(display-mode: standalone)').matches ?? false);
  if (import.meta.env.PROD) {
    registerOfflineShell(window).catch((error: unknown) => console.warn('Offline shell was not registered', error));
  }
}

const core = createClientCore({
  host: hostAdapter,
  configuredBase: import.meta.env.VITE_VERBIX_API_BASE,
  retiredHosts: (import.meta.env.VITE_VERBIX_RETIRED_API_HOSTS ?? '').split(',').filter(Boolean),
  pageOrigin: window.location.origin,
  pageProtocol: window.location.protocol,
  localStorage: storage('localStorage'),
  sessionStorage: storage('sessionStorage'),
  events: window,
  browserOnline: () => navigator.onLine !== false,
});

// 5. Printing, over the core and the query cache.
const printing = createTillPrinting(core, queryClient);

// 6. The application; the host shows its window once the first frame is painted.
createRoot(container).render(
  <StrictMode>
    <App services={{ hostAdapter, queryClient, core, printing }} />
  </StrictMode>,
);

scheduleWindowReady({
  adapter: hostAdapter,
  search: window.location.search,
  requestFrame: (callback) => window.requestAnimationFrame(callback),
});
