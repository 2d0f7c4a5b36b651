import { useState } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import { AppProviders, type AppServices } from './AppProviders';
import { DeviceLook } from './DeviceLook';
import { routes } from './routes';

export function App({ services }: { services: AppServices }) {
  const [router] = useState(() => createBrowserRouter(routes));
  return (
    <AppProviders services={services}>
      <DeviceLook />
      <RouterProvider router={router} />
    </AppProviders>
  );
}
