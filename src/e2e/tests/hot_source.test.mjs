// A newer installed interface package is served first; rollback returns to the built-in one.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { fetchInPage, invokeCommand, startShell, waitForPageLoad } from '../harness.mjs';

describe('hot source', () => {
  let shell;
  let dataHome;
  let versionDir;
  let root;

  before(async () => {
    dataHome = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-hot-'));
    root = path.join(dataHome, 'cn.korvanet.storeadmin', 'frontend');
    versionDir = path.join(root, '202612091617');
    await mkdir(path.join(versionDir, 'assets'), { recursive: true });
    await writeFile(
      path.join(versionDir, 'index.html'),
      '<!doctype html><html><head><title>柯沃掌柜</title></head>' +
        '<body><div id="app" data-fixture="hot">hot</div></body></html>',
    );
    await writeFile(path.join(versionDir, 'assets', 'app.js'), 'window.__hot = true;\n');
    await writeFile(path.join(root, 'current.json'), '{"version":"202612091617"}');
    shell = await startShell({ dataHome });
    await waitForPageLoad(shell.driver);
  });

  after(async () => {
    await shell?.stop();
    await rm(dataHome, { recursive: true, force: true });
  });

  it('chooses the newer package at start and serves it', async () => {
    await shell.waitForLog(`[frontend] 使用热更资源 version=202612091617 dir=${versionDir}`);
    await shell.waitForLog('[frontend] 提供 index.html（来源：热更）');
    const { driver } = shell;
    assert.equal(
      await driver.executeScript("return document.getElementById('app').dataset.fixture"),
      'hot',
    );
    const script = await fetchInPage(driver, '/assets/app.js');
    assert.equal(script.text, 'window.__hot = true;\n');
    // Missing from the package: the built-in file answers.
    const style = await fetchInPage(driver, '/assets/style.css');
    assert.equal(style.status, 200);
    assert.equal(style.contentType, 'text/css');
    const missing = await fetchInPage(driver, '/assets/missing.js');
    assert.equal(missing.text, '热更资源中找不到 assets/missing.js');

    const info = await invokeCommand(driver, 'desktop_info');
    assert.equal(info.value.active_version, '202612091617');
    assert.equal(info.value.current_version, '202612091617');
    assert.equal(info.value.builtin_version, '202612081617');
  });

  it('rolls back to the built-in interface at the next request', async () => {
    const { driver } = shell;
    const result = await invokeCommand(driver, 'rollback_frontend');
    assert.equal(result.ok, true, result.error);
    assert.equal(result.value, null);
    await shell.waitForLog('[frontend] 已回退到内置资源');
    assert.equal(existsSync(path.join(root, 'current.json')), false);
    assert.equal(existsSync(path.join(versionDir, 'index.html')), true);

    const index = await fetchInPage(driver, '/');
    assert.match(index.text, /data-fixture="built-in"/);
    await shell.waitForLog('[frontend] 提供 index.html（来源：内置）');
    const info = await invokeCommand(driver, 'desktop_info');
    assert.equal(info.value.active_version, null);
    assert.equal(info.value.current_version, '202612081617');
  });
});
