import { apiHostRoot } from '../settings/apiBase';

const KEPT_SCHEMES = /^(data|blob|file|https?):/i;

// Addresses the backend gives for photos and logos, made absolute against the backend's host
// root (not its /api path).
export function resolveMediaUrl(base: string, address: unknown, pageProtocol = 'http:'): string {
  const text = typeof address === 'string' ? address.trim() : '';
  if (text === '') {
    return '';
  }
  if (KEPT_SCHEMES.test(text)) {
    return text;
  }
  if (text.startsWith('//')) {
    return (/^https?:$/.test(pageProtocol) ? pageProtocol : 'http:') + text;
  }
  const root = apiHostRoot(base);
  if (!root || root === 'null') {
    return text;
  }
  try {
    return new URL(text.startsWith('/') ? text : '/' + text, root + '/').toString();
  } catch {
    return text;
  }
}

export function resolveMediaUrls(base: string, addresses: readonly unknown[], pageProtocol?: string): string[] {
  const seen = new Set<string>();
  for (const address of addresses) {
    const url = resolveMediaUrl(base, address, pageProtocol);
    if (url !== '') {
      seen.add(url);
    }
  }
  return [...seen];
}
