// Closing or reloading the page while work would be lost asks the browser to confirm first.
export function installUnloadGuard(target: Pick<Window, 'addEventListener' | 'removeEventListener'>, unsavedWork: () => boolean): () => void {
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    if (!unsavedWork()) return;
    event.preventDefault();
    // Older engines (the host's webview among them) ask only when a return value is set.
    event.returnValue = '';
  };
  target.addEventListener('beforeunload', onBeforeUnload);
  return () => target.removeEventListener('beforeunload', onBeforeUnload);
}

// The open receipt holds lines that no sale has recorded yet. Parked receipts are kept in the
// till's storage and survive a reload.
export function receiptHasLines(cart: { items: readonly unknown[] }): boolean {
  return cart.items.length > 0;
}
