import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { createQueryClient } from './queryClient';
import { createClientCore } from '../core';
import { connectToHost, scheduleWindowReady } from '../core/host';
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

const core = createClientCore({
  host: hostAdapter,
  configuredBase: import.meta.env.VITE_VERBIX_API_BASE,
  retiredHosts: (import.meta.env.VITE_VERBIX_RETIRED_API_HOSTS ?? '').split(',').filter(Boolean),
  pageOrigin: window.location.origin,
  pageProtocol: window.location.protocol,
  localStorage: storage('localStorage'),
  sessionStorage: storage('sessionStorage'),
});

createRoot(container).render(
  <StrictMode>
    <App services={{ hostAdapter, queryClient: createQueryClient(), core }} />
  </StrictMode>,
);

scheduleWindowReady({
  adapter: hostAdapter,
  search: window.location.search,
  requestFrame: (callback) => window.requestAnimationFrame(callback),
});
