// Lint for the UI: TypeScript with type information, the React hooks rules, and the one-way
// import rule between the layers described in README.md.
import js from '@eslint/js';
import boundaries from 'eslint-plugin-boundaries';
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig } from 'eslint/config';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// Who may import whom. Imports inside one element (one feature, all of core, all of ui...) are
// free; everything not listed here is refused, including one feature importing another.
//
// core/selling is split by role, and its parts are layers of their own: backend calls (api), what
// a change does to the offline copy (offline), the writes that choose between backend and queue
// (writes), window stores (stores), React hooks (hooks), and the folder's index and service
// composition (selling). Screens reach selling through its index only.
const sellingWithoutReact = 'selling api, offline, writes and stores are plain TypeScript: React and hooks belong in core/selling/hooks.';
const selling = ['selling', 'selling-api', 'selling-offline', 'selling-writes', 'selling-stores', 'selling-hooks'];
const layers = [
  { from: 'app', to: ['feature', 'core', 'selling', 'domain', 'ui', 'assets'] },
  { from: 'feature', to: ['core', 'selling', 'domain', 'ui', 'assets'] },
  // The client core composes the selling services and the queue sends queued sales; no hooks.
  { from: 'core', to: ['domain', 'selling', 'selling-api', 'selling-offline', 'selling-writes', 'selling-stores'] },
  { from: 'selling', to: ['core', 'domain', ...selling] },
  { from: 'selling-api', to: ['core', 'domain'] },
  { from: 'selling-offline', to: ['core', 'domain', 'selling-api'] },
  { from: 'selling-writes', to: ['core', 'domain', 'selling-api', 'selling-offline'] },
  { from: 'selling-stores', to: ['core', 'domain', 'selling-api'] },
  { from: 'selling-hooks', to: ['core', 'domain', 'selling-api', 'selling-offline', 'selling-writes', 'selling-stores'] },
  { from: 'ui', to: ['domain', 'assets'] },
  { from: 'domain', to: [] },
  // Tests render screens inside the app's own providers.
  { from: 'test-support', to: ['app', 'core', ...selling, 'domain', 'ui'] },
];

export default defineConfig(
  // public/ holds files served as they are (the offline shell's worker), outside the TypeScript project.
  { ignores: ['dist/', 'node_modules/', 'public/'] },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { project: './tsconfig.test.json', tsconfigRootDir: import.meta.dirname },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // Event handlers may start async work; the work itself reports its failures.
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
      // Async stubs and handlers that fulfil a Promise-returning interface need no await.
      '@typescript-eslint/require-await': 'off',
      eqeqeq: ['error', 'smart'],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    ...reactHooks.configs.flat['recommended-latest'],
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { boundaries },
    settings: {
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } },
      'boundaries/elements': [
        { type: 'app', pattern: 'src/app' },
        { type: 'feature', pattern: 'src/features/*', capture: ['area'] },
        // The selling parts before core: a file takes the first element it matches.
        { type: 'selling-api', pattern: 'src/core/selling/api' },
        { type: 'selling-offline', pattern: 'src/core/selling/offline' },
        { type: 'selling-writes', pattern: 'src/core/selling/writes' },
        { type: 'selling-stores', pattern: 'src/core/selling/stores' },
        { type: 'selling-hooks', pattern: 'src/core/selling/hooks' },
        { type: 'selling', pattern: 'src/core/selling' },
        { type: 'core', pattern: 'src/core' },
        { type: 'domain', pattern: 'src/domain' },
        { type: 'ui', pattern: 'src/ui' },
        { type: 'assets', pattern: 'src/assets' },
        { type: 'test-support', pattern: 'src/test' },
        // The case tables the till's and the backend's rules are both tested against.
        { type: 'rule-cases', pattern: 'rules/cases' },
      ],
      'boundaries/files': [{ category: 'test', pattern: '**/*.test.{ts,tsx}' }],
    },
    rules: {
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          checkUnknownLocals: true,
          policies: [
            ...layers
              .filter(({ to }) => to.length > 0)
              .map(({ from, to }) => ({
                from: { element: { type: from } },
                allow: { to: { element: { types: to } } },
              })),
            // Only tests use the test helpers and the shared case tables.
            {
              from: { file: { categories: 'test' } },
              allow: { to: { element: { types: ['test-support', 'rule-cases'] } } },
            },
          ],
          message:
            '{{ from.element.type }} must not import {{ to.element.type }}: imports run app → features → core / domain / ui, and features do not import each other',
        },
      ],
      'boundaries/no-unknown-files': 'error',
    },
  },
  {
    // Business rules stay plain TypeScript: no React, no client state, no I/O.
    files: ['src/domain/**/*.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['react', 'react-dom', 'react-dom/*', 'react-router', 'zustand', 'zustand/*', '@tanstack/*', 'socket.io-client', 'lucide-react'],
              message: 'domain/ holds plain business rules: no React, client state or I/O here.',
            },
          ],
        },
      ],
    },
  },
  {
    // Selling's calls, copy effects, writes and stores run without React: hooks live in hooks/.
    files: ['src/core/selling/{api,offline,writes,stores}/**/*.ts'],
    ignores: ['**/*.test.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          // zustand's React binding is refused; its plain stores (zustand/vanilla) are what stores/ holds.
          paths: ['react', 'react-dom', 'zustand'].map((name) => ({ name, message: sellingWithoutReact })),
          patterns: [{ group: ['react-dom/*', '@tanstack/*', '**/ClientCoreContext'], message: sellingWithoutReact }],
        },
      ],
    },
  },
  {
    files: ['**/*.test.{ts,tsx}', 'src/test/**', 'lint/**', '*.config.{js,ts}'],
    languageOptions: { globals: globals.node },
  },
  {
    files: ['eslint.config.js'],
    ...tseslint.configs.disableTypeChecked,
  },
);
