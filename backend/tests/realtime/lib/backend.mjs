// The real verbix-backend for Node tests and benchmarks: a child process on a
// loopback port with a database of its own, the rows of a shop whose tills are
// already signed in (inserted with the sqlite3 tool; only token hashes are
// stored), and small HTTP helpers.
import { spawn, execFileSync } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '../../../..');

export function backendBinary() {
  const binary = process.env.VERBIX_BACKEND ?? join(root, 'build/backend/verbix-backend');
  if (!existsSync(binary)) throw new Error(`no backend at ${binary}: build verbix-backend first`);
  return binary;
}

export function tempFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'verbix-realtime-'));
  return { path: folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// Starts the backend and resolves once it listens. `port` 0 picks a free one.
export function startBackend(db, port = 0) {
  return new Promise((resolve, reject) => {
    const child = spawn(backendBinary(), ['--listen', `127.0.0.1:${port}`, '--db', db], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    let errors = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`backend did not start in 15 s: ${errors}`));
    }, 15_000);
    child.stderr.on('data', (chunk) => (errors += chunk));
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const listening = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (!listening) return;
      clearTimeout(timer);
      const actual = Number(listening[1]);
      resolve({
        port: actual,
        url: `http://127.0.0.1:${actual}`,
        stop: () =>
          new Promise((done) => {
            if (child.exitCode !== null) return done(child.exitCode);
            child.once('exit', (code) => done(code));
            child.kill('SIGTERM');
          }),
      });
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`backend exited with ${code}: ${errors}`));
    });
  });
}

const tokenHash = (token) => createHash('sha256').update(token).digest('hex');
const text = (value) => `'${String(value).replaceAll("'", "''")}'`;

// One organisation with one branch, `tills` registers each held by a till a
// cashier of that branch has unlocked, and an owner signed in outside any register. Ids start at 1 in a
// database the backend has just created.
export function seedShop(db, { tills = 2 } = {}) {
  const now = new Date();
  const expires = new Date(now.getTime() + 8 * 3600_000).toISOString();
  const rows = [
    `INSERT INTO organisations (id, code, name) VALUES (1, '100001', 'Тестовые цветы')`,
    `INSERT INTO branches (id, organisation_id, name) VALUES (1, 1, 'Центральный')`,
    `INSERT INTO users (id, organisation_id, login, full_name, role, password_hash)
       VALUES (1, 1, 'owner', 'Владелец', 'owner', '-'), (2, 1, 'cashier', 'Кассир', 'cashier', '-')`,
    `INSERT INTO user_branches (user_id, branch_id) VALUES (2, 1)`,
  ];
  const session = (id, token, user, registerId) => {
    rows.push(`INSERT INTO devices (id, organisation_id, device_key, created_at)
                 VALUES (${id}, 1, ${text(`device-${id}`)}, ${text(now.toISOString())})`);
    rows.push(`INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,
                 register_id, token_hash, created_at, expires_at)
               VALUES (1, ${id}, ${user}, ${user}, 1, ${registerId ?? 'NULL'}, ${text(tokenHash(token))},
                 ${text(now.toISOString())}, ${text(expires)})`);
  };
  const shop = { organisationId: 1, branchId: 1, tills: [], owner: null };
  for (let i = 1; i <= tills; i++) {
    rows.push(`INSERT INTO registers (id, branch_id, name) VALUES (${i}, 1, ${text(`Касса ${i}`)})`);
    const token = `till-${i}-${randomUUID()}`;
    session(i, token, 2, i);
    shop.tills.push({ token, registerId: i, deviceId: i, userId: 2, clientId: randomUUID() });
  }
  const ownerToken = `owner-${randomUUID()}`;
  session(tills + 1, ownerToken, 1, null);
  shop.owner = { token: ownerToken, clientId: randomUUID() };
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', db, `BEGIN; ${rows.join(';\n')}; COMMIT;`]);
  return shop;
}

export async function api(baseUrl, method, path, token, body) {
  const response = await fetch(baseUrl + path, {
    method,
    headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : {} };
}
