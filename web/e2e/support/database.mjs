// Reads the database of a korva-server under test (SQLite) with the sqlite3 command, so that a
// browser test checks what a screen wrote where it was written.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';

/** Rows of `query` on the database in `dataDir`, as objects. */
export function sqlRows(dataDir, query) {
  const run = spawnSync(
    process.env.KORVA_SQLITE3 || 'sqlite3',
    ['-json', join(dataDir, 'korva.db'), query],
    { encoding: 'utf8' },
  );
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim() ? JSON.parse(run.stdout) : [];
}

/** The first column of the first row of `query`, or null. */
export function sqlValue(dataDir, query) {
  return Object.values(sqlRows(dataDir, query)[0] ?? { value: null })[0];
}
