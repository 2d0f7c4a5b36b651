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

export interface ToastApi {
  success(message: string, options?: ToastOptions): number;
  warning(message: string, options?: ToastOptions): number;
  error(message: string, options?: ToastOptions): number;
  dismiss(id: number): void;
}

export function useToast(): ToastApi {
  const store = useContext(ToastContext);
  if (!store) {
    throw new Error('useToast() is used outside <ToastProvider>');
  }
  return useMemo(() => {
    const show = (tone: ToastTone) => (message: string, options?: ToastOptions) =>
      store.getState().show(tone, message, options);
    return {
      success: show('success'),
      warning: show('warning'),
      error: show('error'),
      dismiss: (id) => store.getState().dismiss(id),
    };
  }, [store]);
}
