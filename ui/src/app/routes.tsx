import type { RouteObject } from 'react-router';
import { StartScreen } from '../features/start/StartScreen';

// Until sign-in and the screens arrive every address opens the start screen, so deep links and
// reloads on any route still land somewhere.
const productRoutes: RouteObject[] = [{ path: '*', element: <StartScreen /> }];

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

export const routes: RouteObject[] = [...devRoutes, ...productRoutes];
