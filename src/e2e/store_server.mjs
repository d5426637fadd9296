// The store server for end-to-end tests that log in: a real korva-server on a fresh SQLite
// database with the demo brand, listening on the address the tests name, stopped by its pid.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

export const DEMO_PASSWORD = 'korva-e2e-1';
export const ADMIN_MOBILE = '13800000000';

/** The server binary under test: KORVA_SERVER_BIN (set by CTest). */
export function serverBinary() {
  const binary = process.env.KORVA_SERVER_BIN;
  if (!binary || !existsSync(binary)) {
    throw new Error(`KORVA_SERVER_BIN does not name a server binary: ${binary}`);
  }
  return binary;
}

/**
 * The API address a built interface talks to: the `baseURL` of its HTTP client, found in the
 * entry script that its index.html loads.
 */
export function apiBaseOf(distDir) {
  const index = readFileSync(path.join(distDir, 'index.html'), 'utf8');
  const entry = /<script[^>]+type="module"[^>]+src="\/([^"]+)"/.exec(index);
  if (!entry) throw new Error(`no entry script in ${distDir}/index.html`);
  const script = readFileSync(path.join(distDir, entry[1]), 'utf8');
  // The client is made by `axios.create({ baseURL })`, with the address written in place or
  // through the variables the minifier kept (`let b=a` where `const a="http://…"`).
  const client = /\.create\(\{baseURL:("[^"]*"|[A-Za-z_$][\w$]*)\}\)/.exec(script);
  const base = client ? stringValueOf(script, client[1]) : undefined;
  if (base === undefined) throw new Error(`no API base in ${entry[1]} of ${distDir}`);
  return base;
}

/** The string a minified expression stands for: a literal, or a variable declared as one. */
function stringValueOf(script, expression, depth = 0) {
  const literal = /^"([^"]*)"$/.exec(expression);
  if (literal) return literal[1];
  if (depth > 4 || !/^[A-Za-z_$][\w$]*$/.test(expression)) return undefined;
  const name = expression.replace(/\$/g, '\\$');
  const declared = new RegExp(
    `(?:const|let|var) (?:[^;]*?,)?${name}=("[^"]*"|[A-Za-z_$][\\w$]*)[,;]`,
  ).exec(script);
  return declared ? stringValueOf(script, declared[1], depth + 1) : undefined;
}

/**
 * The API address (HOST:PORT) of a built interface for a test's store server to listen on; it
 * must be a loopback http address.
 */
export function loopbackApiOf(distDir) {
  if (!distDir) throw new Error('KORVA_E2E_UI_DIR is not set (run through ctest)');
  const api = new URL(apiBaseOf(distDir));
  if (api.protocol !== 'http:' || api.hostname !== '127.0.0.1' || !api.port) {
    throw new Error(
      `the desktop build talks to ${api.href}; build it with a loopback VITE_API_BASE to test it`,
    );
  }
  return api.host;
}

function runOnce(binary, args) {
  const result = spawnSync(binary, args, { encoding: 'utf8' });
  if (result.status !== 0) {
    throw new Error(`${binary} ${args.join(' ')} failed (${result.status}):\n${result.stderr}`);
  }
}

async function waitUntilUp(base, child, log) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) {
      throw new Error(`korva-server ended (${child.exitCode}); is ${base} taken?\n${log.join('')}`);
    }
    try {
      if ((await fetch(`${base}/api/common/industry`)).ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`korva-server did not answer on ${base}:\n${log.join('')}`);
}

/**
 * Starts `korva-server serve` on `listen` (HOST:PORT) with the demo brand, whose accounts sign
 * in with `options.password` (default DEMO_PASSWORD).
 */
export async function startStoreServer(listen, { password = DEMO_PASSWORD } = {}) {
  const binary = serverBinary();
  const dataDir = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-store-'));
  let child;
  try {
    runOnce(binary, ['migrate', '--data-dir', dataDir]);
    runOnce(binary, ['seed-demo', '--data-dir', dataDir, '--password', password]);
    const log = [];
    child = spawn(binary, ['serve', '--data-dir', dataDir, '--listen', listen], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout.on('data', (chunk) => log.push(String(chunk)));
    child.stderr.on('data', (chunk) => log.push(String(chunk)));
    await waitUntilUp(`http://${listen}`, child, log);
  } catch (error) {
    if (child && child.exitCode === null) child.kill('SIGKILL');
    await rm(dataDir, { recursive: true, force: true });
    throw error;
  }

  return {
    /** The server's data folder (its SQLite database is `korva.db` there). */
    dataDir,
    base: `http://${listen}`,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        process.kill(child.pid, 'SIGTERM');
        const timer = setTimeout(() => {
          if (child.exitCode === null) process.kill(child.pid, 'SIGKILL');
        }, 5000);
        await exited;
        clearTimeout(timer);
      }
      await rm(dataDir, { recursive: true, force: true });
    },
  };
}
