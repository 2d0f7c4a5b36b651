import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';
import { createToastStore, type ToastOptions, type ToastStore, type ToastTone } from './toastStore';
import { ToastViewport } from './ToastViewport';

const ToastContext = createContext<ToastStore | null>(null);

// Holds this app's toasts and shows them; screens raise them through useToast().
export function ToastProvider({ children }: { children: ReactNode }) {
  const [store] = useState(createToastStore);
  return (
    <ToastContext.Provider value={store}>
      {children}
      <ToastViewport store={store} />
    </ToastContext.Provider>
  );
}

// A toast as the outcome of a step names it: a title and, below it, what happened.
export interface ShowToast {
  type: ToastTone;
  title: string;
  description?: string;
  durationMs?: number;
}

export interface ToastApi {
  success(message: string, options?: ToastOptions): number;
  warning(message: string, options?: ToastOptions): number;
  error(message: string, options?: ToastOptions): number;
  info(message: string, options?: ToastOptions): number;
  showToast(toast: ShowToast): number;
  dismiss(id: number): void;
}

export function useToast(): ToastApi {
  const store = useContext(ToastContext);
  if (!store) {
    throw new Error('ToastProvider is not mounted');
  }
  return useMemo(() => {
    const show = (tone: ToastTone) => (message: string, options?: ToastOptions) =>
      store.getState().show(tone, message, options);
    return {
      success: show('success'),
      warning: show('warning'),
      error: show('error'),
      info: show('info'),
      // Without a description the title is the whole message.
      showToast: ({ type, title, description, durationMs }) =>
        store
          .getState()
          .show(type, description ?? title, { ...(description ? { title } : {}), ...(durationMs === undefined ? {} : { durationMs }) }),
      dismiss: (id) => store.getState().dismiss(id),
    };
  }, [store]);
}
