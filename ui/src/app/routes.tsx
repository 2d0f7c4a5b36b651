import type { RouteObject } from 'react-router';
import { HomeScreen } from '../features/home/HomeScreen';
import { LoginRoute } from './LoginRoute';
import { RequireSession } from './RequireSession';
import { RootLayout } from './RootLayout';

// Signed-in routes live under the session guard. The work screens join the guarded children
// (with their capability checks) as they arrive; until then every address lands on home.
const signedIn: RouteObject[] = [
  { index: true, element: <HomeScreen /> },
  { path: '*', element: <HomeScreen /> },
];

// The widget gallery exists only under the dev server; a production build drops the branch and
// its chunk.
const devRoutes: RouteObject[] = import.meta.env.DEV
  ? [
      {
        path: '/dev/gallery',
        lazy: async () => ({ Component: (await import('../features/gallery/GalleryPage')).GalleryPage }),
      },
    ]
  : [];

export const routes: RouteObject[] = [
  ...devRoutes,
  {
    element: <RootLayout />,
    children: [
      { path: '/login', element: <LoginRoute /> },
      { element: <RequireSession />, children: signedIn },
    ],
  },
];
