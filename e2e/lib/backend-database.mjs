// Reads and writes the backend's SQLite file with the sqlite3 shell, for what the API does not
// offer: shop settings the back office would change, and what a killed backend left behind.
import { execFileSync } from 'node:child_process';
import path from 'node:path';

export const sqlText = (text) => `'${String(text).replaceAll("'", "''")}'`;

// Runs the statements; returns the output of the last SELECT, one row a line.
export function runSql(dataDir, statements) {
  return execFileSync('sqlite3', [path.join(dataDir, 'db.sqlite')], { input: '.timeout 5000\n' + statements + '\n', encoding: 'utf8' }).trim();
}
