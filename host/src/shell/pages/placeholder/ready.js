// Shown until the real UI build is packed in: tells the host it may show the window.
requestAnimationFrame(() => {
  const host = window.__VERBIX_HOST__;
  if (host) host.invoke('window_mark_ready', {}).catch(() => {});
});
