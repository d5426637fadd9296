// Interface hot update end to end: the shell checks, downloads and installs packages from a
// static update host on 127.0.0.1 (plain http is allowed because KORVA_DESKTOP_UPDATE_BASE
// is set), serves them at once, rolls back, and updates by itself at start.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { fetchInPage, invokeCommand, startShell, waitForPageLoad } from '../harness.mjs';
import { startUpdateServer } from '../update_server.mjs';

// A 12-digit build stamp later than any real one: newer than the built-in interface.
const HOT = '999912312359';
const hotFiles = {
  'index.html':
    `<!doctype html><html><head><title>hot ${HOT}</title></head>` +
    `<body><div id="app" data-fixture="hot">hot</div></body></html>`,
  'assets/hot.js': 'window.__hot = true;\n',
};

async function desktopInfo(driver) {
  const info = await invokeCommand(driver, 'desktop_info');
  assert.ok(info.ok, info.error);
  return info.value;
}

describe('interface hot update', () => {
  let updates;
  let shell;
  let driver;
  let builtinIndex;

  before(async () => {
    updates = await startUpdateServer();
    shell = await startShell({ env: { KORVA_DESKTOP_UPDATE_BASE: `${updates.base}/` } });
    driver = shell.driver;
    await waitForPageLoad(driver);
    builtinIndex = (await fetchInPage(driver, '/index.html')).text;
  });

  after(async () => {
    await shell?.stop();
    await updates?.stop();
  });

  it('makes no request at start when KORVA_DESKTOP_AUTO_UPDATE is "0"', async () => {
    assert.deepEqual(updates.requests(), []);
    const info = await desktopInfo(driver);
    assert.equal(info.update_base, updates.base);
    assert.equal(info.active_version, null);
  });

  it('check answers null without a manifest and the manifest when one is offered', async () => {
    const none = await invokeCommand(driver, 'check_frontend_update');
    assert.deepEqual(none, { ok: true, value: null, json: 'null' });

    const manifest = await updates.publish(HOT, hotFiles, [
      '--notes',
      '界面更新',
      '--published-at',
      '2099-12-31',
    ]);
    const offered = await invokeCommand(driver, 'check_frontend_update');
    assert.ok(offered.ok, offered.error);
    assert.equal(
      offered.json,
      JSON.stringify({
        version: HOT,
        url: manifest.url,
        sha256: manifest.sha256,
        min_app_version: null,
        notes: '界面更新',
        published_at: '2099-12-31',
      }),
    );
  });

  it('refuses broken packages with their messages and keeps the served interface', async () => {
    const good = await updates.publish(HOT, hotFiles);
    const noIndexSha = await updates.zipPackage('no-index.zip', { 'dist/index.html': 'nested' });
    const cases = [
      [{ ...good, sha256: '0'.repeat(64) }, '资源包校验失败（sha256 不匹配），已放弃本次更新'],
      [
        { ...good, url: updates.packageUrl('missing.zip') },
        '下载资源包返回异常状态：404 Not Found',
      ],
      [
        { ...good, url: updates.packageUrl('no-index.zip'), sha256: noIndexSha },
        '资源包内缺少 index.html，已放弃本次更新',
      ],
    ];
    for (const [manifest, message] of cases) {
      await updates.setManifest(manifest);
      const applied = await invokeCommand(driver, 'apply_frontend_update');
      assert.deepEqual({ ok: applied.ok, error: applied.error }, { ok: false, error: message });
      assert.equal((await fetchInPage(driver, '/index.html')).text, builtinIndex);
      assert.equal((await desktopInfo(driver)).active_version, null);
    }
  });

  it('apply resolves to the version and the next request is served from the package', async () => {
    await updates.publish(HOT, hotFiles);
    const applied = await invokeCommand(driver, 'apply_frontend_update');
    assert.deepEqual({ ok: applied.ok, value: applied.value }, { ok: true, value: HOT });
    await shell.waitForLog(`[frontend] 已切换到热更资源 version=${HOT}`);

    const info = await desktopInfo(driver);
    assert.equal(info.active_version, HOT);
    assert.equal(info.current_version, HOT);

    const index = await fetchInPage(driver, '/index.html');
    assert.equal(index.text, hotFiles['index.html']);
    assert.equal(index.cacheControl, 'no-store');
    assert.equal((await fetchInPage(driver, '/assets/hot.js')).text, hotFiles['assets/hot.js']);
    // Files the package lacks still come from the built-in table.
    assert.equal((await fetchInPage(driver, '/manifest.webmanifest')).status, 200);

    await driver.navigate().refresh();
    await waitForPageLoad(driver);
    assert.equal(await driver.getTitle(), `hot ${HOT}`);
    await shell.waitForLog('[frontend] 提供 index.html（来源：热更）');

    const again = await invokeCommand(driver, 'apply_frontend_update');
    assert.equal(again.error, `当前版本已是最新（${HOT}）`);
  });

  it('rollback returns to the built-in interface', async () => {
    const rolledBack = await invokeCommand(driver, 'rollback_frontend');
    assert.deepEqual(rolledBack, { ok: true, value: null, json: 'null' });
    await shell.waitForLog('[frontend] 已回退到内置资源');
    assert.equal((await desktopInfo(driver)).active_version, null);
    assert.equal((await fetchInPage(driver, '/index.html')).text, builtinIndex);
    await driver.navigate().refresh();
    await waitForPageLoad(driver);
    assert.equal(await driver.getTitle(), '柯沃掌柜');
  });
});

describe('automatic interface update at start', () => {
  let updates;

  before(async () => {
    updates = await startUpdateServer();
  });

  after(async () => {
    await updates?.stop();
  });

  it('logs its one line, and the next start serves the package', async () => {
    await updates.publish(HOT, hotFiles);
    const dataHome = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-auto-'));
    try {
      // Any value but "0" leaves the automatic update on.
      const first = await startShell({
        dataHome,
        env: { KORVA_DESKTOP_UPDATE_BASE: updates.base, KORVA_DESKTOP_AUTO_UPDATE: 'false' },
      });
      try {
        await first.waitForLog(`[frontend] 已预下载界面资源 ${HOT}，下次启动生效`);
        assert.equal((await desktopInfo(first.driver)).active_version, HOT);
        assert.equal(first.logs().filter((line) => line.includes('自动检查更新')).length, 0);
      } finally {
        await first.stop();
      }

      const second = await startShell({
        dataHome,
        env: { KORVA_DESKTOP_UPDATE_BASE: updates.base },
      });
      try {
        const root = path.join(dataHome, 'cn.korvanet.storeadmin', 'frontend');
        await second.waitForLog(
          `[frontend] 使用热更资源 version=${HOT} dir=${path.join(root, HOT)}`,
        );
        await waitForPageLoad(second.driver);
        assert.equal(await second.driver.getTitle(), `hot ${HOT}`);
      } finally {
        await second.stop();
      }
    } finally {
      await rm(dataHome, { recursive: true, force: true });
    }
  });
});
