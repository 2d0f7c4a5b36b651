// Helpers for the desktop end-to-end tests: the real host binary, a fresh
// home per test, WebKitWebDriver over its W3C endpoints, and X window queries.
import {spawn, execFile} from 'node:child_process';
import {mkdtemp, rm, mkdir} from 'node:fs/promises';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const buildDir = path.resolve(root, process.env.BUILD ?? 'build');
export const hostBinary = path.join(buildDir, 'host', 'verbix-pos');
export const windowTitle = 'Verbix POS';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `fn` until it returns a truthy value; throws after `timeoutMs`.
export async function waitFor(fn, {timeoutMs = 10000, intervalMs = 100, what = 'condition'} = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await sleep(intervalMs);
  }
}

// A fresh HOME with its own XDG folders, removed by cleanup().
export async function freshHome() {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbix-e2e-'));
  const env = {
    ...process.env,
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  };
  for (const k of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME'])
    await mkdir(env[k], {recursive: true});
  return {dir, env, cleanup: () => rm(dir, {recursive: true, force: true})};
}

// Runs a program to its end (bounded) and reports code, stdout and stderr.
export function run(file, args, {env = process.env, timeoutMs = 20000} = {}) {
  return new Promise((resolve) => {
    execFile(file, args, {env, timeout: timeoutMs, killSignal: 'SIGKILL'}, (error, stdout, stderr) => {
      resolve({code: error ? (error.code ?? 1) : 0, signal: error?.signal ?? null, stdout, stderr});
    });
  });
}

// A started child process with a bounded stop().
export function start(file, args, {env = process.env} = {}) {
  const child = spawn(file, args, {env, stdio: ['ignore', 'pipe', 'pipe']});
  let out = '', err = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (err += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({code, signal})));
  return {
    child,
    exited,
    output: () => ({stdout: out, stderr: err}),
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return exited;
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      const r = await exited;
      clearTimeout(timer);
      return r;
    },
  };
}

// X windows whose title is exactly the host's, as decimal ids; only mapped
// (visible, not minimised) ones when `visibleOnly`.
export async function hostWindows({visibleOnly = false} = {}) {
  const args = ['search', ...(visibleOnly ? ['--onlyvisible'] : []), '--name', `^${windowTitle}$`];
  const r = await run('xdotool', args, {timeoutMs: 5000});
  return r.stdout.split('\n').filter(Boolean);
}

// Client windows the window manager knows with the host's title (hex ids).
export async function managedHostWindows() {
  const r = await run('wmctrl', ['-l'], {timeoutMs: 5000});
  return r.stdout.split('\n').filter((l) => l.trim().endsWith(` ${windowTitle}`))
      .map((l) => l.split(/\s+/)[0]);
}

// Asks the window manager to close a window, as a click on its close button would.
export const wmClose = (hexId) => run('wmctrl', ['-i', '-c', hexId], {timeoutMs: 5000});

async function freePort() {
  const server = createServer();
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const {port} = server.address();
  await new Promise((r) => server.close(r));
  return port;
}

// A loopback HTTP server answering every path with `html`.
export async function pageServer(html) {
  const server = createServer((req, res) => {
    res.writeHead(200, {'content-type': 'text/html; charset=utf-8'});
    res.end(html);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r))};
}

// WebKitWebDriver on a free loopback port, with the test's environment.
export async function startDriver(env) {
  const port = await freePort();
  const proc = start('WebKitWebDriver', [`--port=${port}`], {env});
  const base = `http://127.0.0.1:${port}`;
  await waitFor(async () => {
    try {
      return (await fetch(`${base}/status`)).ok;
    } catch {
      return false;
    }
  }, {timeoutMs: 10000, what: 'WebKitWebDriver'});
  return {base, proc};
}

async function w3c(method, url, body) {
  const res = await fetch(url, {
    method,
    headers: {'content-type': 'application/json'},
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(30000),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value ?? json)}`);
  return json.value;
}

// A WebDriver session running the host in automation mode with `hostArgs`.
export async function openSession(driver, hostArgs = []) {
  const value = await w3c('POST', `${driver.base}/session`, {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': {binary: hostBinary, args: ['--automation', ...hostArgs]},
      },
    },
  });
  const url = `${driver.base}/session/${value.sessionId}`;
  return {
    id: value.sessionId,
    // Runs `body` (a function body) in the page; returns what it returns.
    script: (body, args = []) => w3c('POST', `${url}/execute/sync`, {script: body, args}),
    // Runs `body` with `done` as its last argument; `done(value)` ends it.
    asyncScript: (body, args = []) => w3c('POST', `${url}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; ${body}`,
      args,
    }),
    navigate: (to) => w3c('POST', `${url}/url`, {url: to}),
    // The first element matching a CSS selector, as a WebDriver element reference.
    async find(css) {
      const found = await w3c('POST', `${url}/element`, {using: 'css selector', value: css});
      return Object.values(found)[0];
    },
    async click(css) {
      await w3c('POST', `${url}/element/${await this.find(css)}/click`, {});
    },
    // Types into a field as the keyboard would.
    async type(css, text) {
      await w3c('POST', `${url}/element/${await this.find(css)}/value`, {text});
    },
    screenshot: () => w3c('GET', `${url}/screenshot`),
    // Calls a host command from the page: {ok: value} or {error: message}.
    invoke(name, args = {}) {
      return this.asyncScript(
          `window.__VERBIX_HOST__.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})` +
          `.then((value) => done({ok: value === undefined ? null : value}),` +
          ` (e) => done({error: e instanceof Error ? e.message : 'not an Error: ' + String(e)}));`);
    },
    async close() {
      try {
        await w3c('DELETE', url);
      } catch {
        // the host may already be gone
      }
    },
  };
}

// Everything one WebDriver test needs, torn down by dispose().
// `home` (from freshHome) is kept when given, so a later session can reuse it.
export async function desktopSession(hostArgs = [], {home: given} = {}) {
  const home = given ?? await freshHome();
  const driver = await startDriver(home.env);
  let session;
  try {
    session = await openSession(driver, hostArgs);
  } catch (e) {
    await driver.proc.stop();
    if (!given) await home.cleanup();
    throw e;
  }
  await waitFor(() => session.script('return document.readyState === "complete" && !!window.__VERBIX_HOST__'),
                {timeoutMs: 15000, what: 'the page and its host bridge'});
  return {
    session,
    home,
    async dispose() {
      await session.close();
      await driver.proc.stop();
      // The next test must not see this host's window.
      await waitFor(async () => (await managedHostWindows()).length === 0,
                    {timeoutMs: 10000, what: 'the host window to go away'});
      if (!given) await home.cleanup();
    },
  };
}
