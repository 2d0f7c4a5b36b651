// Helpers for browser-mode end-to-end tests: the real backend binary on a random loopback port
// with a throwaway database, and Debian's Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const STARTUP_TIMEOUT_MS = 20_000;
const STOP_TIMEOUT_MS = 5_000;

export function backendBinary() {
  const build = path.resolve(repoRoot, process.env.BUILD ?? 'build');
  return path.join(build, 'backend', 'verbix-backend');
}

export function uiDist() {
  return path.join(repoRoot, 'ui', 'dist');
}

// Starts the backend and resolves once it prints the address it listens on.
// Returns { url, stop, lines, dataDir }; stop() ends the process and removes its temporary folder
// (a given `dataDir` is kept, so a test can start the same backend again), lines() gives what it
// printed on stdout so far (the demo seed's sign-in lines among them).
export async function startBackend({
  binary = backendBinary(),
  ui = uiDist(),
  extraArgs = [],
  listen = '127.0.0.1:0',
  dataDir = null,
} = {}) {
  for (const [what, where] of [['backend binary', binary], ['UI build', path.join(ui, 'index.html')]]) {
    if (!existsSync(where)) {
      throw new Error(`${what} not found at ${where}; build it first`);
    }
  }
  const dir = dataDir ?? (await mkdtemp(path.join(tmpdir(), 'verbix-e2e-backend-')));
  const child = spawn(
    binary,
    ['--listen', listen, '--db', path.join(dir, 'db.sqlite'), '--ui', ui, ...extraArgs],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  let stderr = '';
  const stdoutLines = [];
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    stderr = (stderr + chunk).slice(-4000);
  });

  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
      await exited;
      clearTimeout(timer);
    }
    if (!dataDir) await rm(dir, { recursive: true, force: true });
  };

  try {
    const url = await new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`backend did not start within ${STARTUP_TIMEOUT_MS} ms\n${stderr}`)),
        STARTUP_TIMEOUT_MS,
      );
      const lines = createInterface({ input: child.stdout });
      lines.on('line', (line) => {
        stdoutLines.push(line);
        const match = /^listening on (http:\/\/127\.0\.0\.1:\d+)\s*$/.exec(line);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
      exited.then(({ code, signal }) => {
        clearTimeout(timer);
        reject(new Error(`backend exited early (code ${code}, signal ${signal})\n${stderr}`));
      });
    });
    return { url, stop, lines: () => [...stdoutLines], dataDir: dir, pid: child.pid };
  } catch (error) {
    await stop();
    throw error;
  }
}

// Launches Chromium with a fresh profile. Returns { context, close }.
export async function launchBrowser() {
  const profile = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-chromium-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_ARGS,
      timeout: 30_000,
    });
  } catch (error) {
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
  context.setDefaultTimeout(10_000);
  const close = async () => {
    await context.close();
    await rm(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// A backend and a browser for the enclosing suite, started before its tests and
// stopped after them. Read `env.backend` and `env.browser` inside the tests.
export function useBackendAndBrowser(hooks, backendOptions = {}) {
  const env = { backend: undefined, browser: undefined };
  hooks.before(async () => {
    env.backend = await startBackend(backendOptions);
    env.browser = await launchBrowser();
  });
  hooks.after(async () => {
    await env.browser?.close();
    await env.backend?.stop();
  });
  return env;
}
