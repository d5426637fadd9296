// WebDriver harness for the desktop shell, shared by every end-to-end test of src/.
//
//   const shell = await startShell({ env: { KORVA_DESKTOP_LOG_REQUESTS: '' } });
//   await shell.waitForLog('[frontend] 提供 index.html（来源：内置）');
//   const info = await invokeCommand(shell.driver, 'desktop_info');
//   await shell.stop();
//
// Each shell gets its own X display (Xvfb, unless KORVA_E2E_DISPLAY names one), its own
// WebKitWebDriver on a free port, a private XDG_DATA_HOME and XDG_CONFIG_HOME (so the settings
// of the machine's user never reach a test) and a captured standard output.
// Everything started here is stopped by its own pid.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Builder } from 'selenium-webdriver';

const DRIVER = process.env.KORVA_E2E_DRIVER || '/usr/bin/WebKitWebDriver';
const XVFB = process.env.KORVA_E2E_XVFB || 'Xvfb';

/** The shell binary under test: KORVA_E2E_SHELL (set by CTest to the fixture build). */
export function shellBinary() {
  const binary = process.env.KORVA_E2E_SHELL;
  if (!binary) throw new Error('KORVA_E2E_SHELL is not set (run through ctest)');
  return binary;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebKit's helper processes may still be finishing writes when the shell is gone.
const removeDir = (dir) =>
  rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function killTree(child, signal = 'SIGTERM') {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      try {
        process.kill(child.pid, 'SIGKILL');
      } catch {
        /* already gone */
      }
    }, 3000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    try {
      process.kill(child.pid, signal);
    } catch {
      clearTimeout(timer);
      resolve();
    }
  });
}

/** Process ids of the children of `pid` (Linux /proc). */
export function childPids(pid) {
  const pids = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (text) pids.push(...text.split(/\s+/).map(Number));
    }
  } catch {
    /* the process is gone */
  }
  return pids;
}

/** Starts Xvfb on a display it picks itself; resolves with { display, process }. */
export function startXvfb() {
  return new Promise((resolve, reject) => {
    const child = spawn(
      XVFB,
      ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] },
    );
    let text = '';
    let errors = '';
    child.stderr.on('data', (chunk) => {
      errors += chunk;
    });
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ display: `:${text.trim()}`, process: child });
    });
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
}

async function waitForDriver(url, child, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${child.exitCode}`);
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      /* not listening yet */
    }
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not start listening');
}

/**
 * Starts the shell under WebDriver.
 * options.binary   the shell executable (default: shellBinary())
 * options.env      extra environment for the shell (KORVA_DESKTOP_AUTO_UPDATE defaults to "0")
 * options.dataHome an XDG_DATA_HOME to use (default: a fresh private folder, removed at stop)
 * options.configHome an XDG_CONFIG_HOME to use, where the shell keeps its settings (default: a
 *                  fresh private folder, removed at stop)
 * options.args     extra command-line arguments for the shell
 * options.automation false: start the shell without --automation (the session cannot start)
 */
export async function startShell(options = {}) {
  const binary = options.binary || shellBinary();
  const ownData = !options.dataHome;
  const dataHome = options.dataHome || (await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-data-')));
  const ownConfig = !options.configHome;
  const configHome =
    options.configHome || (await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-config-')));
  const cacheHome = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-cache-'));
  const removeOwnDirs = async () => {
    if (ownData) await removeDir(dataHome);
    if (ownConfig) await removeDir(configHome);
    await removeDir(cacheHome);
  };
  const started = [];
  const lines = [];
  const waiters = [];
  let partial = '';

  const onOutput = (chunk) => {
    partial += chunk;
    let newline;
    while ((newline = partial.indexOf('\n')) >= 0) {
      const line = partial.slice(0, newline);
      partial = partial.slice(newline + 1);
      lines.push(line);
      for (const waiter of [...waiters]) waiter();
    }
  };

  let display = process.env.KORVA_E2E_DISPLAY;
  try {
    if (!display) {
      const xvfb = await startXvfb();
      started.push(xvfb.process);
      display = xvfb.display;
    }
    const port = await freePort();
    const env = {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: dataHome,
      XDG_CONFIG_HOME: configHome,
      XDG_CACHE_HOME: cacheHome,
      GTK_A11Y: 'none',
      NO_AT_BRIDGE: '1',
      // No session bus: nothing gets auto-launched on the private display and outlives it.
      DBUS_SESSION_BUS_ADDRESS: 'disabled:',
      GTK_USE_PORTAL: '0',
      KORVA_DESKTOP_AUTO_UPDATE: '0',
      ...(options.env || {}),
    };
    delete env.WAYLAND_DISPLAY;
    for (const [key, value] of Object.entries(options.env || {})) {
      if (value === undefined || value === null) delete env[key];
    }
    // The driver starts the shell, which inherits its environment and standard output.
    const driverProcess = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    started.push(driverProcess);
    driverProcess.stdout.setEncoding('utf8');
    driverProcess.stdout.on('data', onOutput);
    let stderr = '';
    driverProcess.stderr.setEncoding('utf8');
    driverProcess.stderr.on('data', (chunk) => {
      stderr += chunk;
      if (process.env.KORVA_E2E_VERBOSE) process.stderr.write(chunk);
    });

    const url = `http://127.0.0.1:${port}`;
    await waitForDriver(url, driverProcess);
    const driver = await new Builder()
      .usingServer(url)
      .withCapabilities({
        browserName: 'korva-store-admin',
        'webkitgtk:browserOptions': {
          binary,
          args: [
            ...(options.automation === false ? [] : ['--automation']),
            ...(options.args || []),
          ],
        },
      })
      .build();

    let stopped = false;
    return {
      driver,
      dataHome,
      configHome,
      display,
      /** Every line the shell wrote to standard output so far. */
      logs: () => [...lines],
      /** Process ids of the shell (the driver's children) still running. */
      shellPids: () => childPids(driverProcess.pid),
      /** Standard error of the driver and the shell so far. */
      stderr: () => stderr,
      /** Resolves with the first line equal to `expected` (a string) or matching it (a RegExp). */
      waitForLog(expected, timeoutMs = 15000) {
        const match = (line) =>
          typeof expected === 'string' ? line === expected : expected.test(line);
        return new Promise((resolve, reject) => {
          const found = lines.find(match);
          if (found !== undefined) {
            resolve(found);
            return;
          }
          const waiter = () => {
            const hit = lines.find(match);
            if (hit === undefined) return;
            clearTimeout(timer);
            waiters.splice(waiters.indexOf(waiter), 1);
            resolve(hit);
          };
          const timer = setTimeout(() => {
            waiters.splice(waiters.indexOf(waiter), 1);
            reject(
              new Error(
                `no log line ${expected} within ${timeoutMs} ms; got:\n${lines.join('\n')}`,
              ),
            );
          }, timeoutMs);
          waiters.push(waiter);
        });
      },
      async stop() {
        if (stopped) return;
        stopped = true;
        try {
          await driver.quit();
        } catch {
          /* the session may already be gone */
        }
        for (const child of started.reverse()) await killTree(child);
        await removeOwnDirs();
      },
    };
  } catch (error) {
    for (const child of started.reverse()) await killTree(child);
    await removeOwnDirs();
    throw error;
  }
}

/**
 * Calls a bridge command in the page: { ok: true, value, json } or { ok: false, error }.
 * `json` is the result as JSON text made in the page, so member order can be checked.
 */
export async function invokeCommand(driver, name, args) {
  return driver.executeAsyncScript(
    `const [name, args, done] = arguments;
     const bridge = window.__KORVA_DESKTOP__;
     if (!bridge) { done({ ok: false, error: 'no bridge', missing: true }); return; }
     (args === null ? bridge.invoke(name) : bridge.invoke(name, args)).then(
       (value) => done({ ok: true, value, json: JSON.stringify(value) }),
       (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error), type: typeof error }));`,
    name,
    args === undefined ? null : args,
  );
}

/** fetch() from the page: { status, contentType, cacheControl, allowOrigin, text }. */
export async function fetchInPage(driver, url) {
  return driver.executeAsyncScript(
    `const [url, done] = arguments;
     fetch(url).then(async (r) => done({
       status: r.status,
       contentType: r.headers.get('content-type'),
       cacheControl: r.headers.get('cache-control'),
       allowOrigin: r.headers.get('access-control-allow-origin'),
       text: await r.text(),
     }), (e) => done({ status: -1, error: String(e) }));`,
    url,
  );
}

/** Waits until the page's document has finished loading. */
export async function waitForPageLoad(driver, timeoutMs = 15000) {
  await driver.wait(
    async () => (await driver.executeScript('return document.readyState')) === 'complete',
    timeoutMs,
  );
}
