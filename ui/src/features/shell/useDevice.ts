import { useSyncExternalStore } from 'react';
import { useRuntimeKind } from '../../core/host';
import { currentDevice, NARROW_VIEWPORT, narrowViewportNow } from '../../core/shell/currentDevice';
import type { Device } from '../../core/shell/routeRules';

// Phone or till, re-evaluated when the window crosses the phone width.
export function useDevice(): Device {
  const runtime = useRuntimeKind();
  const narrow = useSyncExternalStore(
    (notify) => {
      if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return () => undefined;
      const query = window.matchMedia(NARROW_VIEWPORT);
      query.addEventListener('change', notify);
      return () => query.removeEventListener('change', notify);
    },
    narrowViewportNow,
    () => false,
  );
  return currentDevice(runtime, narrow);
}
