import { searchForWorkspaceRoot } from 'vite';
import { defineConfig, type Plugin } from 'vitest/config';
import { tokensStylesheet } from './src/ui/tokens.ts';

// The design tokens as CSS variables, generated from src/ui/tokens.ts so that the stylesheets
// and the TypeScript read one source.
function tokensCss(): Plugin {
  const id = 'virtual:tokens.css';
  const resolved = '\0' + id;
  return {
    name: 'verbix-tokens-css',
    resolveId: (source) => (source === id ? resolved : undefined),
    load: (loaded) => (loaded === resolved ? tokensStylesheet() : undefined),
  };
}

// Absolute asset paths: the same build is served at app://localhost/ by the desktop host and at
// the backend's root in browser mode, and deep routes (/orders/42) fall back to index.html, where
// relative asset paths would resolve under the route.
export default defineConfig({
  base: '/',
  plugins: [tokensCss()],
  // The development server also serves the rules shared with the backend (../rules).
  server: { fs: { allow: [searchForWorkspaceRoot(process.cwd()), '../rules'] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    rolldownOptions: {
      // lucide-react marks its modules "use client" for server rendering, which this app has not.
      onLog(level, log, defaultHandler) {
        if (log.code === 'MODULE_LEVEL_DIRECTIVE' && log.message.includes('"use client"')) {
          return;
        }
        defaultHandler(level, log);
      },
    },
  },
  test: {
    restoreMocks: true,
    unstubGlobals: true,
    projects: [
      {
        extends: true,
        test: { name: 'unit', include: ['src/**/*.test.ts', 'lint/**/*.test.ts'], environment: 'node' },
      },
      {
        extends: true,
        test: {
          name: 'components',
          include: ['src/**/*.test.tsx'],
          environment: 'jsdom',
          setupFiles: ['src/test/setupComponents.ts'],
        },
      },
    ],
  },
});
