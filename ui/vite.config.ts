import { defineConfig } from 'vitest/config';

// Absolute asset paths: the same build is served at app://localhost/ by the desktop host and at
// the backend's root in browser mode, and deep routes (/orders/42) fall back to index.html, where
// relative asset paths would resolve under the route.
export default defineConfig({
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    restoreMocks: true,
  },
});
