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
const layers = [
  { from: 'app', to: ['feature', 'core', 'domain', 'ui', 'assets'] },
  { from: 'feature', to: ['core', 'domain', 'ui', 'assets'] },
  { from: 'core', to: ['domain'] },
  { from: 'ui', to: ['domain', 'assets'] },
  { from: 'domain', to: [] },
  // Tests render screens inside the app's own providers.
  { from: 'test-support', to: ['app', 'core', 'domain', 'ui'] },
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
    files: ['**/*.test.{ts,tsx}', 'src/test/**', 'lint/**', '*.config.{js,ts}'],
    languageOptions: { globals: globals.node },
  },
  {
    files: ['eslint.config.js'],
    ...tseslint.configs.disableTypeChecked,
  },
);
