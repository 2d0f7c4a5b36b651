import type { CopyScope, OfflineCache } from './cache';
import type { OfflineStore } from './offlineStore';

// The catalog part of the copy belongs to one organisation and branch. A session of another
// organisation finds none of its goods, bouquets or currencies there; a session of another branch
// of the same organisation keeps the organisation's bouquets and currencies but not the branch's
// goods. Customers, sales, the shift and the queue stay: what was recorded offline must still be
// sent. A scope part that is not known (a copy of an older till names no organisation) is taken
// from the session without clearing anything for it.
export function scopeCopyTo(cache: OfflineCache, session: CopyScope): boolean {
  const known = cache.productCacheScope;
  const differs = (stored: string | undefined, current: string) => stored !== undefined && stored !== '' && current !== '' && stored !== current;
  const otherOrganisation = differs(known?.organizationId, session.organizationId);
  const otherBranch = otherOrganisation || differs(known?.branchId, session.branchId);
  if (otherBranch) {
    cache.products = [];
    cache.productCatalogTotal = null;
    cache.productCategories = [];
    cache.components = [];
  }
  if (otherOrganisation) {
    cache.bouquets = [];
    cache.currencyConfig = null;
  }
  const next: CopyScope = {
    organizationId: session.organizationId || known?.organizationId || '',
    branchId: session.branchId || known?.branchId || '',
  };
  const moved = next.organizationId !== known?.organizationId || next.branchId !== known.branchId;
  if (moved) cache.productCacheScope = next;
  return otherBranch || moved;
}

// Whether the copy would change for this session: the rule run on a shallow copy of it.
export function copyScopeChanges(cache: OfflineCache, session: CopyScope): boolean {
  return scopeCopyTo({ ...cache }, session);
}

interface SessionSource {
  subscribe(listener: (state: { store: { id: string } | null }, previous: { store: { id: string } | null }) => void): () => void;
}

// Keeps the copy scoped to the signed-in session: each time a session names its branch (sign-in,
// a refreshed login), the copy is scoped to it and that session's organisation. Written only when
// the scope changed. Returns the unsubscribe.
export function followSessionScope(deps: {
  session: SessionSource;
  organizationId(): Promise<string>;
  store: Pick<OfflineStore, 'current' | 'update'>;
}): () => void {
  let chain: Promise<void> = Promise.resolve();
  return deps.session.subscribe((state, previous) => {
    const branch = state.store;
    if (!branch || branch === previous.store) return;
    chain = chain
      .then(async () => {
        const scope = { organizationId: await deps.organizationId(), branchId: branch.id };
        if (!copyScopeChanges((await deps.store.current()).cache, scope)) return;
        await deps.store.update((record) => void scopeCopyTo(record.cache, scope));
      })
      .catch((error: unknown) => console.warn('Offline copy: the session scope was not applied', error));
  });
}
