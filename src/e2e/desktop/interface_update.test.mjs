// The real interface inside the shell, end to end: log in through the form against a real
// korva-server, open a second window (its own window session, the same stored login), publish
// a newer interface package while that window starts, and watch the shell's automatic update
// install it and the window reload once to it; then the "检查更新" panel reports the online
// resources.
//
// The shell is the product build (the interface of dist-desktop/ built in); the interface
// talks to the API address it was built with, so the store server listens there. The update
// host holds the shell's manifest request, as a slow network would, until the package is
// published: the install then ends while the second window polls for it. (Under WebDriver the
// shell's web storage lives only as long as the process, so the second window stands in for
// the next start of the client with the login kept.)
import assert from 'node:assert/strict';
import { cp, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { By, until } from 'selenium-webdriver';

import { fetchInPage, invokeCommand, startShell, waitForPageLoad } from '../harness.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, apiBaseOf, startStoreServer } from '../store_server.mjs';
import { startUpdateServer } from '../update_server.mjs';

const UI_DIR = process.env.KORVA_E2E_UI_DIR;
const MANIFEST_PATH = '/desktop/frontend/latest.json';
const UI_TIMEOUT = 30000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The 12-digit build stamp one minute after `stamp` (YYYYMMDDHHmm, UTC). */
function nextStamp(stamp) {
  const m = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})$/.exec(stamp);
  assert.ok(m, `not a build stamp: ${stamp}`);
  const [year, month, day, hour, minute] = m.slice(1).map(Number);
  const next = new Date(Date.UTC(year, month - 1, day, hour, minute + 1));
  const pad = (n, width = 2) => String(n).padStart(width, '0');
  return (
    pad(next.getUTCFullYear(), 4) +
    pad(next.getUTCMonth() + 1) +
    pad(next.getUTCDate()) +
    pad(next.getUTCHours()) +
    pad(next.getUTCMinutes())
  );
}

/** A copy of the built interface that names itself `version`. */
async function interfaceBuild(version) {
  const dist = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-ui-'));
  await cp(UI_DIR, dist, { recursive: true });
  const builtAt = `${version.slice(0, 4)}-${version.slice(4, 6)}-${version.slice(6, 8)}T${version.slice(8, 10)}:${version.slice(10, 12)}:00Z`;
  await writeFile(
    path.join(dist, 'version.json'),
    `${JSON.stringify({ version, built_at: builtAt }, null, 2)}\n`,
  );
  return dist;
}

async function pathname(driver) {
  return new URL(await driver.getCurrentUrl()).pathname;
}

async function waitFor(driver, condition, message, timeoutMs = UI_TIMEOUT) {
  await driver.wait(condition, timeoutMs, message);
}

// Debian's WebKitGTK 6.0 is built without WebDriver's input simulation (only the GTK 3 build
// carries it), so element click and send-keys answer "unsupported operation": the page gets
// its clicks and typing from script, as DOM events.

/** Types `text` into an input the way a keyboard reaches Vue: the value, then input events. */
async function typeInto(driver, selector, text) {
  const field = await driver.wait(until.elementLocated(By.css(selector)), UI_TIMEOUT);
  await driver.executeScript(
    `const [field, text] = arguments;
     field.focus();
     field.value = text;
     field.dispatchEvent(new Event('input', { bubbles: true }));
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    field,
    text,
  );
}

/** Clicks an element with a DOM click. */
async function clickOn(driver, selector) {
  const element = await driver.wait(until.elementLocated(By.css(selector)), UI_TIMEOUT);
  await driver.wait(until.elementIsVisible(element), UI_TIMEOUT);
  await driver.executeScript('arguments[0].click()', element);
}

async function logIn(driver) {
  await waitFor(driver, async () => (await pathname(driver)) === '/login', 'no login screen');
  await typeInto(driver, 'input[placeholder="请输入手机号"]', ADMIN_MOBILE);
  await typeInto(driver, 'input[placeholder="请输入密码"]', DEMO_PASSWORD);
  await clickOn(driver, '[data-testid="login-submit"]');
  await waitFor(
    driver,
    async () => (await pathname(driver)) !== '/login',
    'the login did not leave the login screen',
  );
}

/**
 * Opens the top bar's "检查更新" panel and resolves with what it shows once the desktop
 * information is in (with `checked`, once the interface check has answered too).
 */
async function openUpdatePanel(driver, { checked = false } = {}) {
  await clickOn(driver, '[data-testid="update-button"]');
  const read = () =>
    driver.executeScript(`
      const text = (selector) => document.querySelector(selector)?.innerText.trim() ?? null;
      const version = document.querySelector('[data-testid="frontend-version"]');
      return {
        head: {
          title: text('.arco-modal-title'),
          version: version?.innerText.trim() ?? null,
          tag: version?.nextElementSibling?.innerText.trim() ?? null,
        },
        frontendSection: text('[data-testid="frontend-section"]'),
        updateBase: text('[data-testid="update-base"]'),
      };`);
  // The desktop information and the interface check arrive after the dialog opens.
  let shown;
  await waitFor(
    driver,
    async () => {
      shown = await read();
      const loaded = Boolean(shown.head.version && shown.head.version !== '-');
      return loaded && (!checked || shown.frontendSection?.includes('界面资源已是最新'));
    },
    'the update panel did not finish loading',
  );
  return shown;
}

describe('the real interface in the shell: automatic interface update', () => {
  let updates;
  let store;
  let held;
  let shell;
  let driver;
  let builtin;
  let newer;
  let newerDist;
  let firstWindow;

  before(async () => {
    assert.ok(UI_DIR, 'KORVA_E2E_UI_DIR is not set (run through ctest)');
    const api = new URL(apiBaseOf(UI_DIR));
    assert.ok(
      api.protocol === 'http:' && api.hostname === '127.0.0.1' && api.port,
      `the desktop build talks to ${api.href}; build it with a loopback VITE_API_BASE to test it`,
    );
    updates = await startUpdateServer();
    store = await startStoreServer(api.host);
    held = updates.hold(MANIFEST_PATH);
    shell = await startShell({
      binary: process.env.KORVA_E2E_SHELL,
      env: {
        KORVA_DESKTOP_UPDATE_BASE: updates.base,
        KORVA_DESKTOP_AUTO_UPDATE: '1',
        KORVA_DESKTOP_LOG_REQUESTS: '1',
      },
    });
    driver = shell.driver;
  });

  after(async () => {
    held?.release();
    await shell?.stop();
    await store?.stop();
    await updates?.stop();
    if (newerDist) await rm(newerDist, { recursive: true, force: true });
  });

  it('logs in through the form; the panel shows the built-in resources', async () => {
    await waitForPageLoad(driver);
    firstWindow = await driver.getWindowHandle();
    builtin = JSON.parse((await fetchInPage(driver, '/version.json')).text).version;
    assert.match(builtin, /^\d{12}$/);
    // The shell's automatic update started with the window; its manifest request waits.
    await waitFor(driver, async () => held.waiting() > 0, 'the shell asked for no manifest');

    await logIn(driver);
    const token = await driver.executeScript('return localStorage.getItem("token")');
    assert.ok(token, 'the session token is kept in local storage');

    const panel = await openUpdatePanel(driver);
    assert.deepEqual(panel.head, { title: '检查更新', version: builtin, tag: '内置' });
    assert.ok(panel.frontendSection.startsWith('界面资源'), panel.frontendSection);
    assert.equal(panel.updateBase, `更新地址：${updates.base}`);
    // The first window started on the login screen: it does not wait for a package.
    assert.equal(
      await driver.executeScript('return sessionStorage.getItem("desktop-auto-update-booted")'),
      '1',
    );
    await driver.executeScript('window.__korvaWindowProbe = true');
  });

  it('installs a package published after a window starts; that window reloads once to it', async () => {
    // The package's files are ready beforehand; it is published once the window has started.
    newer = nextStamp(builtin);
    newerDist = await interfaceBuild(newer);

    const versionReads = () =>
      shell.logs().filter((line) => line === '[frontend] 请求 version.json').length;
    const readsBefore = versionReads();
    await driver.switchTo().newWindow('window');
    // The new window opens the interface by itself, with the stored login, and reads its
    // version: its automatic update has begun and polls the shell for about 7 seconds. The
    // package appears only after that read: /version.json names what the shell serves, so a
    // read after the switch would name the package while the window runs the built-in code.
    await waitFor(
      driver,
      async () => versionReads() > readsBefore,
      'the second window did not start its automatic update',
    );
    const manifest = await updates.publishFolder(newerDist, ['--notes', '界面更新']);
    assert.equal(manifest.version, newer);
    held.release();
    assert.ok(
      !(await pathname(driver)).startsWith('/login'),
      'the stored login opens the main screen',
    );

    await shell.waitForLog(`[frontend] 已预下载界面资源 ${newer}，下次启动生效`, UI_TIMEOUT);
    await waitFor(
      driver,
      async () => new URL(await driver.getCurrentUrl()).searchParams.get('uv') === newer,
      `the window did not reload to ?uv=${newer}`,
    ).catch(async (error) => {
      const url = await driver.getCurrentUrl();
      const log = shell.logs().filter((line) => !line.startsWith('[frontend] 请求 assets/'));
      throw new Error(`${error.message}\nwindow at ${url}; shell log:\n${log.join('\n')}`);
    });
    await waitForPageLoad(driver);
    const reloadedAt = await driver.executeScript(
      'window.__korvaWindowProbe = true; return performance.timeOrigin',
    );

    assert.equal(JSON.parse((await fetchInPage(driver, '/version.json')).text).version, newer);
    const info = await invokeCommand(driver, 'desktop_info');
    assert.ok(info.ok, info.error);
    assert.equal(info.value.current_version, newer);
    assert.equal(info.value.active_version, newer);
    const marks = await driver.executeScript(`return {
      booted: sessionStorage.getItem('desktop-auto-update-booted'),
      reloaded: sessionStorage.getItem('desktop-auto-update-reloaded'),
      last: localStorage.getItem('desktop:last-auto-reload'),
    }`);
    assert.equal(marks.booted, '1');
    assert.equal(marks.reloaded, '1');
    assert.match(marks.last, new RegExp(`^${newer}@\\d{4}-\\d{2}-\\d{2}T[^@]*Z$`));

    // Long enough for a second automatic round (version read, desktop_info, 600 ms delay).
    await sleep(3000);
    const still = await driver.executeScript(
      'return { probe: window.__korvaWindowProbe === true, timeOrigin: performance.timeOrigin }',
    );
    assert.deepEqual(still, { probe: true, timeOrigin: reloadedAt }, 'no second reload');
    assert.equal(new URL(await driver.getCurrentUrl()).searchParams.get('uv'), newer);
    assert.equal(
      shell.logs().filter((line) => line.startsWith('[frontend] 已预下载界面资源')).length,
      1,
    );

    // The first window had finished its automatic update on the login screen: it stays.
    const second = await driver.getWindowHandle();
    await driver.switchTo().window(firstWindow);
    assert.equal(await driver.executeScript('return window.__korvaWindowProbe === true'), true);
    assert.equal(new URL(await driver.getCurrentUrl()).searchParams.get('uv'), null);
    await driver.switchTo().window(second);
  });

  it('the update panel shows the interface resources as updated online', async () => {
    const panel = await openUpdatePanel(driver, { checked: true });
    assert.deepEqual(panel.head, { title: '检查更新', version: newer, tag: '在线更新' });
    assert.ok(panel.frontendSection.startsWith('界面资源'), panel.frontendSection);
    assert.ok(panel.frontendSection.includes('界面资源已是最新'), panel.frontendSection);
    assert.equal(panel.updateBase, `更新地址：${updates.base}`);
  });
});
