// The host as a process: a second start hands over to the first, no display
// means a clear failure, and the headless invoke mode needs no display at all.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {freshHome, hostBinary, hostWindows, managedHostWindows, run, start, waitFor}
  from '../lib/desktop.mjs';

// The single-instance name lives in the abstract socket namespace, which is
// per network namespace: a private one keeps these tests apart from any
// other host running on the machine.
const isolated = (args) => ['-n', hostBinary, ...args];

test('a second start brings the first window forward and exits 0', async (t) => {
  const home = await freshHome();
  // unshare runs the host in place: the child's pid is the host's.
  const first = start('unshare', isolated([]), {env: home.env});
  t.after(async () => {
    await first.stop();
    await home.cleanup();
  });
  const began = Date.now();
  const [id] = await waitFor(async () => {
    const shown = await hostWindows({visibleOnly: true});
    return shown.length > 0 && shown;
  },
                             {timeoutMs: 15000, what: 'the first window'});
  // Well before the 10 s watchdog: the page's ready call showed it.
  assert.ok(Date.now() - began < 8000, `shown after ${Date.now() - began} ms`);
  const hex = '0x' + Number(id).toString(16).padStart(8, '0');
  await run('xdotool', ['windowminimize', '--sync', id]);
  await waitFor(async () => (await hostWindows({visibleOnly: true})).length === 0,
                {timeoutMs: 5000, what: 'the window to minimise'});

  // The second process joins the first one's network namespace.
  const nsPid = String(first.child.pid);
  const secondBegan = Date.now();
  const second = await run('nsenter', ['-t', nsPid, '-n', hostBinary], {env: home.env, timeoutMs: 10000});
  assert.equal(second.code, 0, second.stderr);
  assert.ok(Date.now() - secondBegan < 3000, `second start took ${Date.now() - secondBegan} ms`);

  await waitFor(async () => (await hostWindows({visibleOnly: true})).includes(id),
                {timeoutMs: 5000, what: 'the first window to come back'});
  const managed = await managedHostWindows();
  assert.equal(managed.length, 1, `windows: ${managed}`);
  assert.equal(Number(managed[0]), Number(hex));
  await waitFor(async () => (await run('xdotool', ['getactivewindow'])).stdout.trim() === id,
                {timeoutMs: 5000, what: 'the window to have focus'});
});

test('without a display the window mode fails with the start-up message', async (t) => {
  const home = await freshHome();
  t.after(() => home.cleanup());
  const env = {...home.env};
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const r = await run('unshare', isolated([]), {env, timeoutMs: 10000});
  assert.notEqual(r.code, 0);
  assert.match(r.stderr, /error while running Verbix POS/);
});

test('headless invoke needs no display and answers window commands with the shell error',
     async (t) => {
  const home = await freshHome();
  t.after(() => home.cleanup());
  const env = {...home.env};
  delete env.DISPLAY;
  const cases = [
    {args: ['window_minimize'], code: 1, stderr: 'current webview is not a WebviewWindow\n'},
    {args: ['window_toggle_display_mode', '{}'], code: 1,
     stderr: 'current webview is not a WebviewWindow\n'},
    {args: ['window_set_close_permission', '{"allowed":false}'], code: 0,
     stdout: '{"ok":true,"allowed":false}\n'},
    {args: ['no_such_command'], code: 1, stderr: 'command no_such_command not found\n'},
  ];
  for (const c of cases) {
    const r = await run(hostBinary, ['invoke', ...c.args], {env, timeoutMs: 10000});
    assert.equal(r.code, c.code, `${c.args}: ${r.stderr}`);
    if (c.stderr !== undefined) assert.equal(r.stderr, c.stderr);
    if (c.stdout !== undefined) assert.equal(r.stdout, c.stdout);
  }
});
