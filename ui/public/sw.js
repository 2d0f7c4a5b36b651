/* The browser till's offline shell: the app's pages, scripts and styles network-first with a
   cached fallback, fonts and images stale-while-revalidate. The API and the realtime channel are
   never touched, nor are other origins or writes. Not used inside the desktop host. */
const CACHE_VERSION = 'pos-v18-2026-09-04';
const scopePath = new URL(self.registration.scope).pathname;
const scopeKey = scopePath.replace(/[^a-zA-Z0-9]+/g, '-').replace(/^-+|-+$/g, '') || 'root';
const SHELL_CACHE = `verbix-pos-shell-${CACHE_VERSION}-${scopeKey}`;
const ASSET_CACHE = `verbix-pos-assets-${CACHE_VERSION}-${scopeKey}`;
const OFFLINE_PAGE = new URL('offline.html', self.registration.scope).href;
const SCOPE_ROOT = self.registration.scope;

function untouched(url, request) {
  if (request.method !== 'GET') return true;
  if (url.origin !== self.location.origin) return true;
  return url.pathname.includes('/api/') || url.pathname.includes('/socket.io/');
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(SHELL_CACHE)
      .then((cache) => cache.add(new Request(OFFLINE_PAGE, { cache: 'reload' })))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => (name.startsWith('verbix-pos-shell-') || name.startsWith('verbix-pos-assets-')) && name.endsWith(`-${scopeKey}`))
            .filter((name) => name !== SHELL_CACHE && name !== ASSET_CACHE)
            .map((name) => caches.delete(name)),
        ),
      )
      .then(() => self.clients.claim()),
  );
});

async function networkFirst(request, navigation) {
  const cache = await caches.open(SHELL_CACHE);
  try {
    const answer = await fetch(request);
    if (answer.ok) await cache.put(request, answer.clone());
    return answer;
  } catch (error) {
    const cached = (await cache.match(request)) || (navigation ? (await cache.match(SCOPE_ROOT)) || (await cache.match(OFFLINE_PAGE)) : null);
    if (cached) return cached;
    throw error;
  }
}

async function staleWhileRevalidate(request) {
  const cache = await caches.open(ASSET_CACHE);
  const cached = await cache.match(request);
  const fresh = fetch(request)
    .then((answer) => {
      if (answer.ok) void cache.put(request, answer.clone());
      return answer;
    })
    .catch(() => cached);
  return cached || fresh;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (untouched(url, request)) return;
  const destination = request.destination;
  if (request.mode === 'navigate' || destination === 'script' || destination === 'style') {
    event.respondWith(networkFirst(request, request.mode === 'navigate'));
  } else if (destination === 'font' || destination === 'image' || destination === 'manifest') {
    event.respondWith(staleWhileRevalidate(request));
  }
});

self.addEventListener('message', (event) => {
  const data = event.data || {};
  if (data.type === 'SKIP_WAITING') {
    void self.skipWaiting();
  } else if (data.type === 'CACHE_APP_SHELL' && Array.isArray(data.urls)) {
    event.waitUntil(
      caches.open(SHELL_CACHE).then((cache) =>
        Promise.all(
          data.urls
            .map((address) => new URL(address, self.location.href))
            .filter((url) => !untouched(url, { method: 'GET' }))
            .map((url) => cache.add(url.href).catch(() => undefined)),
        ),
      ),
    );
  }
});
