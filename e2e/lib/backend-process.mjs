// The backend a test started, found by its own database file, so the test can kill it the hard
// way (no shutdown, no flush) the moment it wants.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

export function backendPid(dataDir) {
  const database = path.join(dataDir, 'db.sqlite');
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let args;
    try {
      args = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
    } catch {
      continue;
    }
    if (path.basename(args[0] ?? '') === 'verbix-backend' && args.includes(database)) return Number(entry);
  }
  throw new Error('no backend runs on ' + database);
}

export function killBackendHard(dataDir) {
  process.kill(backendPid(dataDir), 'SIGKILL');
}
