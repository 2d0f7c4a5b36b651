// The page's timer functions, callable from an object: window.setTimeout called as a method of
// anything but window throws "Illegal invocation" in browsers.
export interface Timers {
  setTimeout: typeof setTimeout;
  clearTimeout: typeof clearTimeout;
  setInterval: typeof setInterval;
  clearInterval: typeof clearInterval;
}

export const realTimers: Timers = {
  setTimeout: ((handler: () => void, ms?: number) => globalThis.setTimeout(handler, ms)) as typeof setTimeout,
  clearTimeout: (id) => globalThis.clearTimeout(id),
  setInterval: ((handler: () => void, ms?: number) => globalThis.setInterval(handler, ms)) as typeof setInterval,
  clearInterval: (id) => globalThis.clearInterval(id),
};
