import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

// The work screens this build has, by route path, each loaded on demand. A screen joins the
// route table, the landing rule and the navigation by being listed here.
type ScreenModule = () => Promise<{ default: ComponentType }>;

const loaders: Record<string, ScreenModule> = {
  '/attendance': () => import('../features/home/HomeScreen').then((module) => ({ default: module.HomeScreen })),
  // The sales screen gets its payment window here, so the two features stay apart.
  '/sales': () =>
    Promise.all([import('../features/sales'), import('../features/checkout')]).then(([sales, checkout]) => ({
      default: () => <sales.SalesPage Checkout={checkout.PaymentDialog} QuickPay={checkout.QuickPayRow} />,
    })),
  '/shift': () => import('../features/shift').then((module) => ({ default: module.ShiftPage })),
};

export const SCREENS: ReadonlyMap<string, LazyExoticComponent<ComponentType>> = new Map(
  Object.entries(loaders).map(([path, loader]) => [path, lazy(loader)]),
);

export const SCREEN_PATHS: ReadonlySet<string> = new Set(SCREENS.keys());

// Hovering or focusing a navigation item starts loading its screen.
export function preloadScreen(path: string): void {
  void loaders[path]?.().catch(() => undefined);
}
