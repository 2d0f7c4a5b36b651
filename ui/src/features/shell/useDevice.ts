import { useSyncExternalStore } from 'react';
import { useRuntimeKind } from '../../core/host';
import { detectDevice, type Device } from '../../core/shell/routeRules';

const NARROW = '(max-width: 767px)';

function narrowNow(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(NARROW).matches;
}

// Phone or till, re-evaluated when the window crosses the phone width.
export function useDevice(): Device {
  const runtime = useRuntimeKind();
  const narrow = useSyncExternalStore(
    (notify) => {
      if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return () => undefined;
      const query = window.matchMedia(NARROW);
      query.addEventListener('change', notify);
      return () => query.removeEventListener('change', notify);
    },
    narrowNow,
    () => false,
  );
  return detectDevice({
    userAgent: typeof navigator === 'undefined' ? '' : navigator.userAgent,
    platform: typeof navigator === 'undefined' ? '' : navigator.platform,
    maxTouchPoints: typeof navigator === 'undefined' ? 0 : navigator.maxTouchPoints,
    runtime,
    narrowViewport: narrow,
  });
}
