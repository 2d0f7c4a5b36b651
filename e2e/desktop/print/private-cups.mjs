// A print server of the test's own: cupsd on a unix socket in a temporary folder, with raw
// queues that pass the host's bytes to a network printer on loopback. The host finds it through
// CUPS_SERVER, so the machine's own printers never see a test job.
import {chmod, mkdir, mkdtemp, rm, writeFile} from 'node:fs/promises';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {run, start, waitFor} from '../../lib/desktop.mjs';

const CUPSD = '/usr/sbin/cupsd';

const accepts = (socket) => new Promise((resolve) => {
  const probe = connect(socket, () => {
    probe.destroy();
    resolve(true);
  });
  probe.on('error', () => resolve(false));
});

export async function privateCups() {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbix-cups-'));
  // The backends run as the lp user and must be able to pass through.
  await chmod(dir, 0o711);
  for (const sub of ['etc', 'spool', 'tmp', 'state', 'cache', 'log']) await mkdir(path.join(dir, sub));
  const socket = path.join(dir, 'cups.sock');
  await writeFile(path.join(dir, 'etc', 'cupsd.conf'), [
    `Listen ${socket}`, 'Browsing No', 'DefaultAuthType None', 'WebInterface No', 'LogLevel warn',
    '<Location />', '  Order allow,deny', '  Allow all', '</Location>',
    '<Policy default>', '  <Limit All>', '    Order deny,allow', '  </Limit>', '</Policy>', ''].join('\n'));
  await writeFile(path.join(dir, 'etc', 'cups-files.conf'), [
    `ServerRoot ${dir}/etc`, `RequestRoot ${dir}/spool`, `TempDir ${dir}/tmp`, `StateDir ${dir}/state`,
    `CacheDir ${dir}/cache`, `AccessLog ${dir}/log/access_log`, `ErrorLog ${dir}/log/error_log`,
    `PageLog ${dir}/log/page_log`, `Printcap ${dir}/printcap`, 'FileDevice Yes', 'SystemGroup root', ''].join('\n'));
  const env = {...process.env, CUPS_SERVER: socket};
  const daemon = start(CUPSD, ['-f', '-c', path.join(dir, 'etc', 'cupsd.conf'), '-s', path.join(dir, 'etc', 'cups-files.conf')], {env});
  try {
    await waitFor(() => accepts(socket), {timeoutMs: 10000, what: 'the private cupsd'});
  } catch (error) {
    await daemon.stop();
    await rm(dir, {recursive: true, force: true});
    throw error;
  }
  return {
    socket,
    async addRawQueue(name, port) {
      const r = await run('lpadmin', ['-p', name, '-E', '-v', `socket://127.0.0.1:${port}`, '-m', 'raw'], {env});
      if (r.code !== 0) throw new Error(`lpadmin could not add ${name}: ${r.stderr}`);
    },
    // Takes a queue out of the system, as when a printer is removed.
    async removeQueue(name) {
      const r = await run('lpadmin', ['-x', name], {env});
      if (r.code !== 0) throw new Error(`lpadmin could not remove ${name}: ${r.stderr}`);
    },
    async stop() {
      await daemon.stop();
      await rm(dir, {recursive: true, force: true});
    },
  };
}
