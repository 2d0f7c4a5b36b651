import { createStore } from 'zustand/vanilla';

// The frame's own state, in memory only.
export interface ShellLayoutState {
  globalSearch: string;
  sidebarCollapsed: boolean;
  // A screen hides all navigation for a full-screen flow.
  chromeHidden: boolean;
  setGlobalSearch(text: string): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setChromeHidden(hidden: boolean): void;
}

export const shellLayoutStore = createStore<ShellLayoutState>()((set) => ({
  globalSearch: '',
  sidebarCollapsed: true,
  chromeHidden: false,
  setGlobalSearch: (globalSearch) => set({ globalSearch }),
  setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
  setChromeHidden: (chromeHidden) => set({ chromeHidden }),
}));
