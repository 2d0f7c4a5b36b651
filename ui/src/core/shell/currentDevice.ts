import { detectDevice, type Device } from './routeRules';

// The width below which a window is laid out as a phone.
export const NARROW_VIEWPORT = '(max-width: 767px)';

export function narrowViewportNow(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(NARROW_VIEWPORT).matches;
}

// This page's device from the browser's own facts.
export function currentDevice(runtime: 'desktop' | 'browser', narrowViewport = narrowViewportNow()): Device {
  return detectDevice({
    userAgent: typeof navigator === 'undefined' ? '' : navigator.userAgent,
    platform: typeof navigator === 'undefined' ? '' : navigator.platform,
    maxTouchPoints: typeof navigator === 'undefined' ? 0 : navigator.maxTouchPoints,
    runtime,
    narrowViewport,
  });
}
