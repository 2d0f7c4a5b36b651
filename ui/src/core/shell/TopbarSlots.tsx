import { createContext, useCallback, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';

// What a screen puts into the top bar, and the count of open overlays that hides the chrome.

interface TopbarState {
  leading: ReactNode;
  leadingRender: (() => ReactNode) | null;
  leadingBump: number;
  actions: ReactNode;
  hidden: boolean;
}

interface TopbarContextValue {
  state: TopbarState;
  patch: (change: Partial<TopbarState>) => void;
  bump: () => void;
  registerOverlay: () => () => void;
  overlayCount: number;
}

const TopbarContext = createContext<TopbarContextValue | null>(null);

const OVERLAY_SELECTOR = '.pos-overlay-backdrop, .pos-modal-backdrop, [aria-modal="true"]';

// One more overlay while any backdrop (or modal dialog) is in the document. Overlays are portals
// on the body, so only the body's own children are watched: watching the whole tree would run
// the query after every change of every screen, a tap on the till included.
function useBackdropPresent(doc: Document | null): boolean {
  return useSyncExternalStore(
    (notify) => {
      if (!doc) return () => undefined;
      const observer = new MutationObserver(notify);
      observer.observe(doc.body, { childList: true });
      return () => observer.disconnect();
    },
    () => (doc ? doc.querySelector(OVERLAY_SELECTOR) !== null : false),
    () => false,
  );
}

export function TopbarActionsProvider({ children, doc = typeof document === 'undefined' ? null : document }: { children: ReactNode; doc?: Document | null }) {
  const [state, setState] = useState<TopbarState>({ leading: null, leadingRender: null, leadingBump: 0, actions: null, hidden: false });
  const [registered, setRegistered] = useState(0);
  const backdrop = useBackdropPresent(doc);
  const patch = useCallback((change: Partial<TopbarState>) => setState((current) => ({ ...current, ...change })), []);
  const bump = useCallback(() => setState((current) => ({ ...current, leadingBump: current.leadingBump + 1 })), []);
  const registerOverlay = useCallback(() => {
    setRegistered((count) => count + 1);
    return () => setRegistered((count) => count - 1);
  }, []);
  const value = useMemo(
    () => ({ state, patch, bump, registerOverlay, overlayCount: registered + (backdrop ? 1 : 0) }),
    [state, patch, bump, registerOverlay, registered, backdrop],
  );
  return <TopbarContext.Provider value={value}>{children}</TopbarContext.Provider>;
}

function useTopbarContext(hook: string): TopbarContextValue {
  const context = useContext(TopbarContext);
  if (!context) throw new Error(`${hook} must be used inside TopbarActionsProvider`);
  return context;
}

export function useTopbarState() {
  const { state, overlayCount } = useTopbarContext('useTopbarState');
  return { ...state, overlayCount };
}

export function useSetTopbarLeading(node: ReactNode) {
  const { patch } = useTopbarContext('useSetTopbarLeading');
  useEffect(() => {
    patch({ leading: node });
    return () => patch({ leading: null });
  }, [patch, node]);
}

export function useSetTopbarLeadingRender(render: (() => ReactNode) | null) {
  const { patch } = useTopbarContext('useSetTopbarLeadingRender');
  useEffect(() => {
    patch({ leadingRender: render });
    return () => patch({ leadingRender: null });
  }, [patch, render]);
}

export function useBumpTopbarLeading(): () => void {
  return useTopbarContext('useBumpTopbarLeading').bump;
}

export function useSetTopbarActions(node: ReactNode) {
  const { patch } = useTopbarContext('useSetTopbarActions');
  useEffect(() => {
    patch({ actions: node });
    return () => patch({ actions: null });
  }, [patch, node]);
}

export function useSetTopbarHidden(hidden: boolean) {
  const { patch } = useTopbarContext('useSetTopbarHidden');
  useEffect(() => {
    patch({ hidden });
    return () => patch({ hidden: false });
  }, [patch, hidden]);
}

// A modal counts itself as open while mounted.
export function useRegisterOverlay(open: boolean) {
  const { registerOverlay } = useTopbarContext('useRegisterOverlay');
  useEffect(() => (open ? registerOverlay() : undefined), [open, registerOverlay]);
}
