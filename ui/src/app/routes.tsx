import type { RouteObject } from 'react-router';
import { LoginRoute } from './LoginRoute';
import { RequireSession } from './RequireSession';
import { RootLayout } from './RootLayout';
import { SCREENS } from './screens';
import { LandingRedirect, WorkLayout } from './WorkLayout';

// Signed-in routes live under the session guard and the work layout; each screen of this build
// is a child, and every other address lands on the user's landing screen.
const signedIn: RouteObject[] = [
  {
    element: <WorkLayout />,
    children: [
      { index: true, element: <LandingRedirect /> },
      { path: 'home', element: <LandingRedirect /> },
      ...[...SCREENS].map(([path, Component]) => ({ path, element: <Component /> })),
      { path: '*', element: <LandingRedirect /> },
    ],
  },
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
