// Starts a real korva-server on a free loopback port with a fresh data directory, and stops
// it again by its own pid.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CAPTCHA_ANSWER = 'e2e7';
export const DEMO_PASSWORD = 'korva-e2e-1';
export const ADMIN_MOBILE = '13800000000';
export const CASHIER_MOBILE = '13800000001';

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.unref();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function runOnce(bin, args) {
  const result = spawnSync(bin, args, { encoding: 'utf8' });
  if (result.status !== 0) {
    throw new Error(
      `${bin} ${args.join(' ')} failed (${result.status}):\n${result.stdout}\n${result.stderr}`,
    );
  }
}

async function waitUntilUp(base, child, log) {
  const deadline = Date.now() + 20_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`korva-server exited early:\n${log.join('')}`);
    try {
      const res = await fetch(`${base}/api/common/industry`);
      if (res.ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`korva-server did not answer on ${base}:\n${log.join('')}`);
}

export async function startServer({ bin, webRoot }) {
  if (!bin || !existsSync(bin))
    throw new Error(`KORVA_SERVER_BIN does not name a server binary: ${bin}`);
  if (!webRoot || !existsSync(join(webRoot, 'index.html'))) {
    throw new Error(`KORVA_WEB_DIST holds no built interface: ${webRoot}`);
  }
  const dataDir = mkdtempSync(join(tmpdir(), 'korva-web-e2e-'));
  runOnce(bin, ['migrate', '--data-dir', dataDir]);
  runOnce(bin, ['seed-demo', '--data-dir', dataDir, '--password', DEMO_PASSWORD]);
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const log = [];
  let stopping = false;
  const child = spawn(
    bin,
    [
      'serve',
      '--data-dir',
      dataDir,
      '--listen',
      `127.0.0.1:${port}`,
      '--test-captcha-answer',
      CAPTCHA_ANSWER,
      '--web-root',
      webRoot,
    ],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  child.stdout.on('data', (chunk) => log.push(String(chunk)));
  child.stderr.on('data', (chunk) => log.push(String(chunk)));
  await waitUntilUp(base, child, log);
  child.once('exit', (code, signal) => {
    if (!stopping) {
      console.error(
        `korva-server ended during the tests (code ${code}, signal ${signal}):\n${log.join('')}`,
      );
    }
  });

  return {
    base,
    dataDir,
    log,
    /** The last text-message code sent to `mobile`, from the server's outbox. */
    lastCode(mobile) {
      const outbox = join(dataDir, 'sms-outbox.jsonl');
      if (!existsSync(outbox)) return undefined;
      const lines = readFileSync(outbox, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l));
      return lines.filter((l) => l.mobile === mobile && l.code).at(-1)?.code;
    },
    async stop() {
      stopping = true;
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        process.kill(child.pid, 'SIGTERM');
        const timer = setTimeout(
          () => child.exitCode === null && process.kill(child.pid, 'SIGKILL'),
          5000,
        );
        await exited;
        clearTimeout(timer);
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
