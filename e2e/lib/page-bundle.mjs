// Bundles a page entry with the UI's own Vite into one script that a WebDriver session can run
// in the host's page.
import {mkdtemp, readFile, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const uiDir = path.join(root, 'ui');

export async function bundlePageScript(entry) {
  const {build} = await import(pathToFileURL(path.join(uiDir, 'node_modules', 'vite', 'dist', 'node', 'index.js')).href);
  const outDir = await mkdtemp(path.join(tmpdir(), 'verbix-bundle-'));
  try {
    await build({
      configFile: false,
      root: uiDir,
      logLevel: 'warn',
      define: {'process.env.NODE_ENV': '"production"'},
      build: {
        outDir,
        emptyOutDir: true,
        minify: false,
        lib: {entry, formats: ['iife'], name: 'verbixPageBundle', fileName: () => 'bundle.js'},
      },
    });
    return await readFile(path.join(outDir, 'bundle.js'), 'utf8');
  } finally {
    await rm(outDir, {recursive: true, force: true});
  }
}
