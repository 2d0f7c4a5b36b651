// Ids the till makes for operations it may have to send again ("sale-…", "fin-…", "debt-…"):
// the backend recognises a repeat by them.
export function newClientId(
  prefix: string,
  source: { randomUUID?: () => string; now?: () => number; random?: () => number } = globalThis.crypto ?? {},
): string {
  if (typeof source.randomUUID === 'function') {
    return `${prefix}-${source.randomUUID()}`;
  }
  const now = source.now ?? Date.now;
  const random = source.random ?? Math.random;
  const group = () =>
    Array.from({ length: 8 }, () => Math.floor(random() * 36).toString(36)).join('');
  return `${prefix}-${now().toString(36)}-${group()}-${group()}`;
}
