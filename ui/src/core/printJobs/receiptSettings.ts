import { queryString, type RequestFn } from '../api/request';
import { defaultReceiptSettings, normalizeReceiptSettings, type ReceiptSettings } from '../../domain/receipt';
import { asRecord } from '../../domain/shared/json';

// The part of the query cache this needs; the app's QueryClient fits it.
export interface ReceiptSettingsCache {
  getQueryData(key: readonly unknown[]): unknown;
  setQueryData(key: readonly unknown[], value: ReceiptSettings): unknown;
}

// Where the branch's settings come from. `force` asks the backend itself; without it an
// offline-aware reader may answer from its own copy.
export type ReceiptSettingsFetch = (branchId: string, options: { force: boolean }) => Promise<unknown>;

export const receiptSettingsKey = (branchId: string) => ['receipt-settings', branchId] as const;

// GET /receipt-settings straight from the backend, for tills without the offline data layer.
export function fetchReceiptSettingsFrom(request: RequestFn): ReceiptSettingsFetch {
  return async (branchId, { force }) => {
    const answer = await request('/receipt-settings' + queryString({ branchId }), force ? { cache: 'no-store' } : {});
    return asRecord(answer).settings;
  };
}

function cached(cache: ReceiptSettingsCache, branchId: string): ReceiptSettings | undefined {
  return cache.getQueryData(receiptSettingsKey(branchId)) as ReceiptSettings | undefined;
}

// A print must never wait on the backend when it has a copy, and must never fail for want of
// settings: the cached copy is answered at once while a fresh one is fetched behind it, and
// without either the built-in layout prints.
export async function loadReceiptSettings(
  branch: { id?: string | null } | null | undefined,
  cache: ReceiptSettingsCache,
  fetchSettings: ReceiptSettingsFetch,
): Promise<ReceiptSettings> {
  const branchId = branch?.id ?? '';
  if (branchId === '') {
    return defaultReceiptSettings();
  }
  const key = receiptSettingsKey(branchId);
  void fetchSettings(branchId, { force: true }).then(
    (raw) => cache.setQueryData(key, normalizeReceiptSettings(raw)),
    () => undefined,
  );
  const copy = cached(cache, branchId);
  if (copy) {
    return copy;
  }
  try {
    const settings = normalizeReceiptSettings(await fetchSettings(branchId, { force: false }));
    cache.setQueryData(key, settings);
    return settings;
  } catch {
    return cached(cache, branchId) ?? defaultReceiptSettings();
  }
}
