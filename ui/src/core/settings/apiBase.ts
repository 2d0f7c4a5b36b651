// Where the till's backend lives. The production base is a deployment value; everything a user
// or an old record stores is passed through the same normalisation before it is used.

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1']);

// Dev servers (Vite) and the host's own asset port are never the backend: on a loopback host
// they are taken to mean the local backend's port.
const DEV_PORTS = new Set(['5173', '5180']);
export const LOCAL_BACKEND_PORT = '5182';
export const DESKTOP_DEFAULT_API_BASE = `http://127.0.0.1:${LOCAL_BACKEND_PORT}/api`;

export interface ApiBaseRules {
  productionBase: string;
  // Host-name patterns of retired deployments ("*.old-host.example" or an exact name): such
  // addresses mean the production backend.
  retiredHosts?: readonly string[];
  // Device settings also give a loopback address without a port the local backend's port; the
  // per-request rule leaves it alone.
  defaultLoopbackPort?: boolean;
}

export function isLoopbackHost(hostname: string): boolean {
  return LOOPBACK_HOSTS.has(hostname.toLowerCase());
}

export function isRetiredHost(hostname: string, patterns: readonly string[] = []): boolean {
  const host = hostname.toLowerCase();
  return patterns.some((raw) => {
    const pattern = raw.trim().toLowerCase();
    if (pattern.startsWith('*.')) {
      return host.endsWith(pattern.slice(1));
    }
    return pattern !== '' && host === pattern;
  });
}

function parse(value: string): URL | null {
  try {
    return new URL(value);
  } catch {
    return null;
  }
}

// The base address rule: absolute URL, path ending in /api, no query, fragment or trailing slash.
export function normalizeApiBase(value: unknown, rules: ApiBaseRules): string {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text === '') {
    return rules.productionBase;
  }
  const url = parse(text);
  if (!url || !/^https?:$/.test(url.protocol)) {
    return rules.productionBase;
  }
  if (isRetiredHost(url.hostname, rules.retiredHosts)) {
    return rules.productionBase;
  }
  if (isLoopbackHost(url.hostname)) {
    if (DEV_PORTS.has(url.port) || (rules.defaultLoopbackPort && url.port === '')) {
      url.port = LOCAL_BACKEND_PORT;
    }
  }
  let path = url.pathname.replace(/\/{2,}/g, '/').replace(/\/+$/, '');
  if (!path.endsWith('/api')) {
    path = (path + '/api').replace(/\/{2,}/g, '/');
  }
  url.pathname = path;
  url.search = '';
  url.hash = '';
  return url.toString().replace(/\/+$/, '');
}

export function isLoopbackBase(base: string): boolean {
  const url = parse(base);
  return url !== null && isLoopbackHost(url.hostname);
}

// The scheme and host of a base, without the /api path: media and the realtime channel live there.
export function apiHostRoot(base: string): string {
  const url = parse(base);
  return url ? url.origin : '';
}

export interface ProductionBaseSource {
  // The build's own value (VITE_VERBIX_API_BASE); empty when the build sets none.
  configured?: string | undefined;
  runtime: 'desktop' | 'browser';
  // The page's origin in browser mode: a phone that opened the shop's backend talks to it.
  pageOrigin: string;
}

export function resolveProductionBase(source: ProductionBaseSource): string {
  const configured = source.configured?.trim() ?? '';
  let raw = configured;
  if (raw === '') {
    raw = source.runtime === 'desktop' ? DESKTOP_DEFAULT_API_BASE : source.pageOrigin + '/api';
  }
  // Normalised with itself as the fallback, so a broken build value still yields a URL shape.
  const fallback = source.runtime === 'desktop' ? DESKTOP_DEFAULT_API_BASE : source.pageOrigin + '/api';
  return normalizeApiBase(raw, { productionBase: fallback });
}
