export const SHELL_VERSION = '2026.09.05.1';
const RELOAD_FLAG = 'verbix-pos-pwa-reloaded-' + SHELL_VERSION;

function sameOriginResources(win: Window): string[] {
  const origin = win.location.origin;
  const entries = win.performance.getEntriesByType('resource').map((entry) => entry.name);
  return entries.filter((address) => {
    try {
      const url = new URL(address);
      return url.origin === origin && !url.pathname.includes('/api/') && !url.pathname.includes('/socket.io/');
    } catch {
      return false;
    }
  });
}

// The browser till's offline shell (never inside the desktop host): registers the worker for the
// page's folder, hands it what the page loaded, and reloads once per version when a new one
// takes over.
export async function registerOfflineShell(win: Window): Promise<void> {
  const container = win.navigator.serviceWorker;
  if (!container) return;
  // The app's own folder, not the current route's: a deep link such as /orders/42/edit must
  // still find the worker beside index.html.
  const folder = new URL(import.meta.env.BASE_URL, win.location.origin);
  const registration = await container.register(new URL(`sw.js?v=${SHELL_VERSION}`, folder).href, {
    scope: folder.pathname,
    updateViaCache: 'none',
  });
  const skipWaiting = (worker: ServiceWorker | null) => worker?.postMessage({ type: 'SKIP_WAITING' });
  if (registration.waiting) skipWaiting(registration.waiting);
  registration.addEventListener('updatefound', () => {
    const installing = registration.installing;
    installing?.addEventListener('statechange', () => {
      if (installing.state === 'installed' && container.controller) skipWaiting(installing);
    });
  });
  // The first install takes control of a page that had none: nothing old to replace, so no
  // reload (it would throw away what the cashier is typing).
  const replacing = container.controller !== null;
  container.addEventListener('controllerchange', () => {
    if (!replacing) return;
    try {
      if (win.sessionStorage.getItem(RELOAD_FLAG)) return;
      win.sessionStorage.setItem(RELOAD_FLAG, '1');
    } catch {
      return;
    }
    win.location.reload();
  });
  const ready = await container.ready;
  ready.active?.postMessage({ type: 'CACHE_APP_SHELL', urls: [win.location.href, folder.href, ...sameOriginResources(win)] });
}

// Classes the browser layout keys on.
export function markBrowserRuntime(doc: Document, userAgent: string, standalone: boolean): void {
  const classes = doc.documentElement.classList;
  classes.add('pos-browser-runtime');
  if (/iPhone|iPad|iPod/i.test(userAgent)) classes.add('pos-ios');
  if (/Android/i.test(userAgent)) classes.add('pos-android');
  if (standalone) classes.add('pos-standalone');
}
