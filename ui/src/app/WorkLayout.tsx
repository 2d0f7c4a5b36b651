import { Suspense, useMemo } from 'react';
import { Navigate, Outlet } from 'react-router';
import { useAuth } from '../core';
import { TopbarActionsProvider } from '../core/shell/TopbarSlots';
import { landingRoute, mobileLandingRoute, type ShellRules } from '../core/shell/routeRules';
import { ShellLayout } from '../features/shell/ShellLayout';
import { useDevice } from '../features/shell/useDevice';
import { Spinner } from '../ui';
import { ErrorBoundary } from './ErrorBoundary';
import { preloadScreen, SCREEN_PATHS } from './screens';
import { WorkingSessionServices } from './WorkingSessionServices';

export const SHELL_RULES: ShellRules = { available: SCREEN_PATHS, fallback: '/attendance' };

export function ScreenLoading() {
  return (
    <div className="shell-loading" aria-busy="true">
      <Spinner size={22} /> Загрузка экрана...
    </div>
  );
}

// The signed-in frame around every work screen, with the session's background services.
export function WorkLayout() {
  return (
    <TopbarActionsProvider>
      <ShellLayout rules={SHELL_RULES} onPreload={preloadScreen}>
        <ErrorBoundary>
          <Suspense fallback={<ScreenLoading />}>
            <Outlet />
          </Suspense>
        </ErrorBoundary>
      </ShellLayout>
      <WorkingSessionServices />
    </TopbarActionsProvider>
  );
}

// Index, "/home" and unknown paths: the landing screen of this user on this device.
export function LandingRedirect() {
  const user = useAuth((state) => state.user);
  const device = useDevice();
  const target = useMemo(() => (device.mobile ? mobileLandingRoute(user, SHELL_RULES) : landingRoute(user, SHELL_RULES)), [user, device.mobile]);
  return <Navigate to={target} replace />;
}
