// Client self-update end to end: a shell installed in a private folder finds a signed newer
// build on a static update host on 127.0.0.1, downloads it with progress events, replaces
// itself, restarts into the new build (same process, same arguments) and reports the new
// version; tampered and unsigned builds are refused and the old shell keeps starting.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmod, copyFile, mkdtemp, readFile, readlink, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { invokeCommand, startShell, waitForPageLoad } from '../harness.mjs';
import { startUpdateServer } from '../update_server.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const PUBLISH = path.join(REPO, 'scripts/publish-release.sh');
const OLD = process.env.KORVA_E2E_SHELL_OLD;
const NEW = process.env.KORVA_E2E_SHELL_NEW;
const KEY = process.env.KORVA_E2E_SELFUPDATE_KEY;
const PLATFORM = `linux-${os.machine()}`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The rejection text of a call that must fail. */
async function failure(driver, name, args) {
  const result = await invokeCommand(driver, name, args);
  assert.equal(result.ok, false, `${name} should fail`);
  return result.error;
}

async function call(driver, name, args) {
  const result = await invokeCommand(driver, name, args);
  assert.ok(result.ok, `${name}: ${result.error}`);
  return result.value;
}

/** A private install folder holding a copy of the old shell. */
async function install(root) {
  const dir = await mkdtemp(path.join(root, 'install-'));
  const binary = path.join(dir, 'korva-store-admin');
  await copyFile(OLD, binary);
  await chmod(binary, 0o755);
  return binary;
}

function publish(updates, version, shellBinary) {
  execFileSync(
    'bash',
    [PUBLISH, '--shell', shellBinary, '--version', version, '--key', KEY,
      '--update-root', updates.updateRoot, '--base-url', updates.base, '--notes', '修复若干问题'],
    { stdio: 'pipe' },
  );
}

async function startInstalled(binary, updates, args = []) {
  const shell = await startShell({
    binary,
    args,
    env: { KORVA_DESKTOP_UPDATE_BASE: updates.base },
  });
  await waitForPageLoad(shell.driver);
  return shell;
}

describe('client self-update', () => {
  let updates;
  let root;

  before(async () => {
    assert.ok(OLD && NEW && KEY, 'run through ctest (KORVA_E2E_SHELL_OLD/NEW, key)');
    root = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-selfupdate-'));
    updates = await startUpdateServer();
  });

  after(async () => {
    await updates?.stop();
    if (root) await rm(root, { recursive: true, force: true });
  });

  it('offers, downloads with progress, installs and restarts into the signed build', async () => {
    publish(updates, '1.0.7', NEW);
    const binary = await install(root);
    const tag = `--e2e-tag=${process.pid}-${Date.now()}`;
    const shell = await startInstalled(binary, updates, [tag]);
    try {
      assert.equal((await call(shell.driver, 'desktop_info')).app_version, '1.0.6');
      const offered = await call(shell.driver, 'updater_check');
      assert.equal(offered.version, '1.0.7');
      assert.equal(offered.currentVersion, '1.0.6');
      assert.equal(offered.body, '修复若干问题');
      assert.match(offered.date, /^\d{4}-\d\d-\d\dT/);

      assert.equal(await call(shell.driver, 'updater_download_and_install', { token: 't1' }), null);
      const { events, running } = await call(shell.driver, 'updater_events', { token: 't1', after: 0 });
      assert.equal(running, false);
      const size = (await readFile(NEW)).length;
      assert.deepEqual(events[0], { seq: 1, event: 'Started', data: { contentLength: size } });
      assert.equal(events.at(-1).event, 'Finished');
      const progress = events.slice(1, -1);
      assert.ok(progress.length > 0);
      assert.ok(progress.every((e) => e.event === 'Progress'));
      assert.equal(progress.reduce((sum, e) => sum + e.data.chunkLength, 0), size);
      assert.ok((await readFile(binary)).equals(await readFile(NEW)), 'installed file is the new build');

      // The restart replaces the shell process with the installed (new) binary, same arguments.
      const [pid] = shell.shellPids();
      assert.ok(pid, 'shell process');
      assert.equal(await call(shell.driver, 'process_relaunch'), null);
      let exe = '';
      for (let i = 0; i < 100 && exe !== binary; i++) {
        await sleep(100);
        exe = await readlink(`/proc/${pid}/exe`).catch(() => '');
      }
      assert.equal(exe, binary, 'the shell process runs the installed binary again');
      const cmdline = (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0');
      assert.ok(cmdline.includes(tag), `same arguments: ${cmdline.join(' ')}`);
    } finally {
      await shell.stop();
    }

    const again = await startInstalled(binary, updates);
    try {
      assert.equal((await call(again.driver, 'desktop_info')).app_version, '1.0.7');
      assert.equal(await call(again.driver, 'updater_check'), null);
      assert.equal(
        await failure(again.driver, 'updater_download_and_install', { token: 't2' }),
        '当前已是最新版本',
      );
    } finally {
      await again.stop();
    }
  });

  it('refuses tampered and unsigned builds and the old shell still starts', async () => {
    const binary = await install(root);
    const original = await readFile(binary);
    const manifestFile = path.join(updates.updateRoot, 'updater/latest.json');

    publish(updates, '1.0.7', NEW);
    const built = path.join(updates.updateRoot, `updater/1.0.7/${PLATFORM}/korva-store-admin`);
    const bytes = await readFile(built);
    bytes[bytes.length >> 1] ^= 0xff;
    await writeFile(built, bytes);
    const tampered = '客户端更新签名校验失败：文件签名无效';

    const manifest = JSON.parse(await readFile(manifestFile, 'utf8'));
    const unsigned = structuredClone(manifest);
    delete unsigned.platforms[PLATFORM].signature;

    const shell = await startInstalled(binary, updates);
    try {
      assert.equal((await call(shell.driver, 'updater_check')).version, '1.0.7');
      assert.equal(
        await failure(shell.driver, 'updater_download_and_install', { token: 'a' }),
        tampered,
      );
      assert.ok((await readFile(binary)).equals(original));

      await writeFile(manifestFile, JSON.stringify(unsigned));
      assert.equal(
        await failure(shell.driver, 'updater_download_and_install', { token: 'b' }),
        '更新清单缺少 signature',
      );
      assert.ok((await readFile(binary)).equals(original));
    } finally {
      await shell.stop();
    }

    const again = await startInstalled(binary, updates);
    try {
      assert.equal((await call(again.driver, 'desktop_info')).app_version, '1.0.6');
      // process_exit ends the shell.
      const [pid] = again.shellPids();
      assert.ok(pid, 'shell process');
      assert.equal(await call(again.driver, 'process_exit', { code: 0 }), null);
      let alive = true;
      for (let i = 0; i < 100 && alive; i++) {
        await sleep(100);
        alive = await readFile(`/proc/${pid}/stat`, 'utf8').then(
          (stat) => !/^\d+ \(.*\) Z /.test(stat),
          () => false,
        );
      }
      assert.equal(alive, false, 'the shell ended');
    } finally {
      await again.stop();
    }
  });
});
