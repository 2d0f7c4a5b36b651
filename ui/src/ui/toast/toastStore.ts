import { createStore } from 'zustand/vanilla';

export type ToastTone = 'success' | 'warning' | 'error' | 'info';

export interface Toast {
  id: number;
  tone: ToastTone;
  message: string;
  // A short heading above the message ("Не удалось войти"), when the outcome has one.
  title?: string;
  durationMs: number;
  action?: ToastAction;
}

// One button on the toast that takes the outcome back ("Вернуть"); pressing it closes the toast.
export interface ToastAction {
  label: string;
  onPress: () => void;
}

export interface ToastOptions {
  title?: string;
  durationMs?: number;
  action?: ToastAction;
}

export interface ToastState {
  toasts: Toast[];
  show(tone: ToastTone, message: string, options?: ToastOptions): number;
  dismiss(id: number): void;
}

// Errors stay longest: the cashier may be looking at the customer when one appears.
export const TOAST_DURATION_MS: Record<ToastTone, number> = {
  success: 2800,
  warning: 4200,
  error: 6500,
  info: 4200,
};

// A burst of outcomes must not bury the screen; the oldest give way. The newest is on top.
export const MAX_VISIBLE_TOASTS = 4;

export function createToastStore() {
  let nextId = 1;
  return createStore<ToastState>()((set) => ({
    toasts: [],
    show(tone, message, options = {}) {
      const id = nextId++;
      const toast: Toast = { id, tone, message, durationMs: options.durationMs ?? TOAST_DURATION_MS[tone] };
      if (options.title) {
        toast.title = options.title;
      }
      if (options.action) {
        toast.action = options.action;
      }
      set((state) => ({
        toasts: [toast, ...state.toasts].slice(0, MAX_VISIBLE_TOASTS),
      }));
      return id;
    },
    dismiss(id) {
      set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) }));
    },
  }));
}

export type ToastStore = ReturnType<typeof createToastStore>;
