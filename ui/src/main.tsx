import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { hostAdapter, runtimeKind } from './core/host';
import { scheduleWindowReady } from './core/host/ready';
import { PlaceholderScreen } from './core/shell/PlaceholderScreen';

const container = document.getElementById('root');
if (!container) {
  throw new Error('Root element #root is missing from index.html');
}

createRoot(container).render(
  <StrictMode>
    <PlaceholderScreen runtimeKind={runtimeKind} />
  </StrictMode>,
);

scheduleWindowReady({
  adapter: hostAdapter,
  search: window.location.search,
  requestFrame: (callback) => window.requestAnimationFrame(callback),
});
