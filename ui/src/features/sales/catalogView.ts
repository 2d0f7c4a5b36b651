import { useState } from 'react';
import { useClientCore } from '../../core';

// How the catalog lays its cards out on this device: photo tiles, or a denser list of rows. A
// till and the owner's phone each keep their own choice.
export type CatalogView = 'grid' | 'list';

export const CATALOG_VIEW_KEY = 'verbix-pos-catalog-view';

export function readCatalogView(stored: string | null): CatalogView {
  return stored === 'list' ? 'list' : 'grid';
}

export function useCatalogView(): [CatalogView, (view: CatalogView) => void] {
  const local = useClientCore().local;
  const [view, setView] = useState<CatalogView>(() => readCatalogView(local.readText(CATALOG_VIEW_KEY)));
  const choose = (next: CatalogView) => {
    local.writeText(CATALOG_VIEW_KEY, next);
    setView(next);
  };
  return [view, choose];
}
