import { Navigate, Outlet } from 'react-router';
import { useAuth } from '../core';

// Every route but the sign-in screen needs a signed-in employee.
export function RequireSession() {
  const authenticated = useAuth((state) => state.isAuthenticated);
  return authenticated ? <Outlet /> : <Navigate to="/login" replace />;
}
