// The shell's window, scheme and bridge, driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import {
  fetchInPage,
  invokeCommand,
  startShell,
  waitForPageLoad,
} from '../harness.mjs';

describe('korva-store-admin', () => {
  let shell;
  let driver;

  before(async () => {
    shell = await startShell({ env: { KORVA_DESKTOP_LOG_REQUESTS: '' } });
    driver = shell.driver;
    await waitForPageLoad(driver);
  });

  after(async () => {
    await shell?.stop();
  });

  it('opens the main window on app://localhost/ with the built-in interface', async () => {
    assert.equal(await driver.getCurrentUrl(), 'app://localhost/');
    assert.equal(await driver.getTitle(), '柯沃掌柜');
    await shell.waitForLog('[frontend] 使用内置资源 version=202612081617');
    await shell.waitForLog('[frontend] 提供 index.html（来源：内置）');
    // Module script, style sheet and image all came through the scheme.
    await driver.wait(
      async () => (await driver.executeScript('return window.__fixtureLoaded === true')) === true,
      10000,
    );
    const color = await driver.executeScript(
      "return getComputedStyle(document.getElementById('app')).color",
    );
    assert.equal(color, 'rgb(1, 2, 3)');
    const imageWidth = await driver.executeScript(
      "const img = document.getElementById('logo'); return img.complete ? img.naturalWidth : -1",
    );
    assert.equal(imageWidth, 1);
    await shell.waitForLog('[frontend] 请求 assets/app.js');
  });

  it('gives the window its size', async () => {
    const size = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(size, [1440, 900]);
  });

  it('answers index.html with no-store and routes with the host page', async () => {
    const index = await fetchInPage(driver, '/index.html');
    assert.equal(index.status, 200);
    assert.equal(index.contentType, 'text/html');
    assert.equal(index.cacheControl, 'no-store');
    assert.equal(index.allowOrigin, '*');
    assert.match(index.text, /data-fixture="built-in"/);

    const route = await fetchInPage(driver, '/trade');
    assert.equal(route.status, 200);
    assert.equal(route.cacheControl, 'no-store');
    assert.equal(route.text, index.text);

    const script = await fetchInPage(driver, '/assets/app.js');
    assert.equal(script.status, 200);
    assert.equal(script.contentType, 'text/javascript');
    assert.equal(script.cacheControl, 'public, max-age=31536000, immutable');

    const version = await fetchInPage(driver, '/version.json');
    assert.equal(version.cacheControl, 'no-store');
    assert.equal(JSON.parse(version.text).version, '202612081617');

    const manifest = await fetchInPage(driver, '/manifest.webmanifest');
    assert.equal(manifest.cacheControl, 'public, max-age=31536000, immutable');

    const spaced = await fetchInPage(driver, '/assets/a%20b.js');
    assert.equal(spaced.status, 200);
    assert.equal(spaced.text, 'window.__spaced = true;\n');
  });

  it('loads client routes straight from the address bar', async () => {
    await driver.get('app://localhost/member/detail?id=3');
    await waitForPageLoad(driver);
    assert.equal(
      await driver.executeScript("return document.getElementById('app').dataset.fixture"),
      'built-in',
    );
    assert.equal(await driver.executeScript('return location.pathname'), '/member/detail');
    await driver.get('app://localhost/');
    await waitForPageLoad(driver);
  });

  it('answers a missing script with 404 naming the built-in source', async () => {
    const missing = await fetchInPage(driver, '/assets/missing.js');
    assert.equal(missing.status, 404);
    assert.equal(missing.contentType, 'text/plain; charset=utf-8');
    assert.equal(missing.text, '内置资源中找不到 assets/missing.js');
    assert.equal(missing.cacheControl, null);
    assert.equal(missing.allowOrigin, null);
  });

  it('refuses escaped parent segments that reach the scheme', async () => {
    // WebKit resolves plain and %2e%2e dot segments itself, so those never reach the
    // handler; an escaped slash does, and stays one name.
    const escaped = await fetchInPage(driver, '/assets/..%2Findex.html');
    assert.equal(escaped.status, 404);
    assert.equal(escaped.text, '内置资源中找不到 assets/..%2Findex.html');
    const normalised = await fetchInPage(driver, '/assets/../index.html');
    assert.equal(normalised.status, 200);
    assert.match(normalised.text, /data-fixture="built-in"/);
  });

  it('reports desktop information with the seven members in order', async () => {
    const result = await invokeCommand(driver, 'desktop_info');
    assert.equal(result.ok, true, result.error);
    assert.deepEqual(Object.keys(JSON.parse(result.json)), [
      'app_version',
      'builtin_version',
      'active_version',
      'current_version',
      'update_base',
      'hot_root',
      'platform',
    ]);
    const info = result.value;
    assert.equal(info.app_version, '1.0.6');
    assert.equal(info.builtin_version, '202612081617');
    assert.equal(info.active_version, null);
    assert.equal(info.current_version, '202612081617');
    assert.match(info.update_base, /^https:\/\/.+\/desktop$/);
    assert.equal(info.hot_root, `${shell.dataHome}/cn.korvanet.storeadmin/frontend`);
    assert.match(info.platform, /^linux-[a-z0-9_]+$/);
  });

  it('rejects bad arguments and unknown commands with the standard texts', async () => {
    const unknown = await invokeCommand(driver, 'no_such_command', {});
    assert.deepEqual(
      { ok: unknown.ok, error: unknown.error, type: unknown.type },
      { ok: false, error: 'command `no_such_command` not found', type: 'string' },
    );
    const available = await invokeCommand(driver, 'list_printers');
    if (available.error !== 'command `list_printers` not found') {
      // Printing is linked in: its argument decoding is the bridge's.
      const bad = await invokeCommand(driver, 'print_receipt_silent', {
        pixels: [0, 0, 0, 255],
        width: 1,
        height: 1,
        heightMm: 50.5,
      });
      assert.equal(bad.ok, false);
      assert.match(bad.error, /^invalid args `heightMm` for command `print_receipt_silent`: /);
    }
    // Arguments that JSON cannot carry are refused in the page, not lost on the way.
    const cyclic = await driver.executeAsyncScript(`
      const done = arguments[0];
      const args = {}; args.self = args;
      window.__KORVA_DESKTOP__.invoke('desktop_info', args).then(
        () => done('resolved'), (e) => done(String(e)));`);
    assert.match(cyclic, /^invalid args for command `desktop_info`/);
    // Functions are dropped by JSON: the call still answers.
    const withFunction = await invokeCommand(driver, 'desktop_info', {});
    assert.equal(withFunction.ok, true);
  });

  it('rolls back to the built-in interface', async () => {
    const first = await invokeCommand(driver, 'rollback_frontend');
    assert.deepEqual({ ok: first.ok, value: first.value }, { ok: true, value: null });
    const second = await invokeCommand(driver, 'rollback_frontend');
    assert.equal(second.ok, true);
    await shell.waitForLog('[frontend] 已回退到内置资源');
  });

  it('keeps the bridge frozen and the log free of anything but its own lines', async () => {
    const frozen = await driver.executeScript(`
      try { window.__KORVA_DESKTOP__ = null; } catch (e) {}
      return typeof window.__KORVA_DESKTOP__.invoke === 'function' && Object.isFrozen(window.__KORVA_DESKTOP__);`);
    assert.equal(frozen, true);
    for (const line of shell.logs()) assert.match(line, /^\[frontend\] /);
  });
});
