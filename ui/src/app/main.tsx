import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { createQueryClient } from './queryClient';
import { connectToHost, scheduleWindowReady } from '../core/host';
import '../ui/styles';

const container = document.getElementById('root');
if (!container) {
  throw new Error('Root element #root is missing from index.html');
}

const hostAdapter = connectToHost(window);

createRoot(container).render(
  <StrictMode>
    <App services={{ hostAdapter, queryClient: createQueryClient() }} />
  </StrictMode>,
);

scheduleWindowReady({
  adapter: hostAdapter,
  search: window.location.search,
  requestFrame: (callback) => window.requestAnimationFrame(callback),
});
