import { describe, expect, it } from 'vitest';
import { memoryStorage, safeStorage } from '../storage/keyValue';
import { createSyncStatusStore, SYNC_NOW_EVENT, SYNC_STATE_KEY } from './syncStatusStore';

describe('sync status store', () => {
  it('persists only the sync time, the error and the cursors, keeping the 64 newest scopes', () => {
    const storage = memoryStorage();
    const store = createSyncStatusStore({ local: safeStorage(storage) });
    for (let index = 0; index < 70; index += 1) store.getState().setCursor(`scope-${index}`, index);
    store.getState().setCursor('scope-0', 5);
    store.getState().setConnection('online');
    store.getState().markSyncError('склад продаж не настроен');

    const again = createSyncStatusStore({ local: safeStorage(storage) }).getState();
    expect(Object.keys(again.cursorSeqByScope)).toHaveLength(64);
    expect(again.cursorSeqByScope['scope-0']).toBe(5);
    expect(again.cursorSeqByScope['scope-6']).toBeUndefined();
    expect(again.lastSyncError).toBe('склад продаж не настроен');
    expect(again.connection).toBe('offline');
    expect(JSON.parse(storage.getItem(SYNC_STATE_KEY) ?? '{}')).toMatchObject({ version: 3 });
  });

  it.each([
    [{ '1': -3, '2': 1.5, '3': 'x', '4': 7 }, { '1': 0, '2': 0, '3': 0, '4': 7 }],
  ])('reads a stored sequence that is not a non-negative integer as 0', (stored, expected) => {
    const storage = memoryStorage();
    storage.setItem(SYNC_STATE_KEY, JSON.stringify({ state: { cursorSeqByScope: stored }, version: 3 }));
    expect(createSyncStatusStore({ local: safeStorage(storage) }).getState().cursorSeqByScope).toEqual(expected);
  });

  it('announces a sync request to the flush loop, showing it unless silent', () => {
    const events = new EventTarget();
    const heard: unknown[] = [];
    events.addEventListener(SYNC_NOW_EVENT, (event) => heard.push((event as CustomEvent).detail));
    const store = createSyncStatusStore({ local: safeStorage(memoryStorage()), events });
    store.getState().requestSync({ silent: true, force: true });
    expect(store.getState().connection).toBe('offline');
    store.getState().requestSync();
    expect(store.getState()).toMatchObject({ connection: 'syncing', isSyncing: true });
    expect(heard).toEqual([{ force: true }, { force: false }]);
  });
});
