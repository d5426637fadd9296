// The desktop client on a store server at another address than the one its interface was built
// with: the login screen's "服务器地址" dialog refuses a server that does not answer, stores the
// working one in the shell's settings, the administrator signs in there, and after the shell is
// closed and started again it still talks to that server.
//
// The server's demo accounts get a password of their own, so a sign-in can only succeed on this
// server (another test's server may be on the built-in address); the session token the page
// holds is then checked against this server too.
import assert from 'node:assert/strict';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { freePort, invokeCommand, startShell, waitForPageLoad } from '../harness.mjs';
import { apiBaseOf, startStoreServer } from '../store_server.mjs';
import { clickOn, logIn, pathname, textOf, typeInto, waitFor } from './page.mjs';

const UI_DIR = process.env.KORVA_E2E_UI_DIR;
const PASSWORD = 'korva-e2e-address-7';
const SETTINGS = path.join('cn.korvanet.storeadmin', 'settings.json');

/** A free loopback port other than `taken`'s. */
async function portOtherThan(taken) {
  for (;;) {
    const port = await freePort();
    if (String(port) !== taken) return port;
  }
}

/** Whether a message containing `text` is showing. */
function messageShown(driver, text) {
  return driver.executeScript(
    `return [...document.querySelectorAll('.arco-message')]
       .some((message) => message.innerText.includes(arguments[0]))`,
    text,
  );
}

/** Opens the "服务器地址" dialog, types `address` and presses 测试并保存. */
async function submitAddress(driver, address) {
  await clickOn(driver, '[data-testid="server-address-link"]');
  await waitFor(
    driver,
    async () =>
      Boolean(
        await driver.executeScript(
          `const field = document.querySelector('[data-testid="server-address-input"] input');
           return Boolean(field && field.getClientRects().length > 0);`,
        ),
      ),
    'the 服务器地址 dialog did not open',
  );
  await typeInto(driver, '[data-testid="server-address-input"] input', address);
  await clickOn(driver, '[data-testid="server-address-save"]');
}

/** The session the page keeps answers on `store`: the sign-in reached that server. */
async function assertSignedInAt(driver, store) {
  const token = await driver.executeScript("return localStorage.getItem('token')");
  assert.ok(token, 'the page holds no session token');
  const answer = await (
    await fetch(`${store.base}/api/store/auth/info`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: '{}',
    })
  ).json();
  assert.equal(answer.code, 0, `the page's session is not one of ${store.base}: ${answer.msg}`);
}

describe('the desktop client on a server at another address', () => {
  let store;
  let shell;
  let configHome;
  const dataHomes = [];

  before(async () => {
    const builtIn = new URL(apiBaseOf(UI_DIR));
    const port = await portOtherThan(builtIn.port);
    store = await startStoreServer(`127.0.0.1:${port}`, { password: PASSWORD });
    configHome = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-address-config-'));
  });

  after(async () => {
    await shell?.stop();
    await store?.stop();
    for (const dir of [configHome, ...dataHomes]) {
      if (dir) await rm(dir, { recursive: true, force: true });
    }
  });

  /** Starts the shell on this machine's settings, without an override of the address. */
  async function start() {
    const dataHome = await mkdtemp(path.join(os.tmpdir(), 'korva-e2e-address-data-'));
    dataHomes.push(dataHome);
    shell = await startShell({
      dataHome,
      configHome,
      env: { KORVA_DESKTOP_SERVER_URL: undefined },
    });
    await waitForPageLoad(shell.driver);
    await waitFor(
      shell.driver,
      async () => (await pathname(shell.driver)) === '/login',
      'no login screen',
    );
    return shell.driver;
  }

  it('refuses a server that does not answer, keeps the one that does, signs in there', async () => {
    const driver = await start();
    const silent = `http://127.0.0.1:${await portOtherThan(new URL(store.base).port)}`;

    await submitAddress(driver, silent);
    await waitFor(
      driver,
      async () => Boolean(await textOf(driver, '[data-testid="server-address-error"]')),
      'no error for a server that does not answer',
    );
    assert.deepEqual((await invokeCommand(driver, 'server_address_get')).value, {
      address: null,
      source: null,
      stored: null,
    });

    await typeInto(driver, '[data-testid="server-address-input"] input', store.base);
    await clickOn(driver, '[data-testid="server-address-save"]');
    let refusal = null;
    await waitFor(
      driver,
      async () => {
        refusal = await textOf(driver, '[data-testid="server-address-error"]');
        return Boolean(refusal) || (await messageShown(driver, '服务器地址已保存'));
      },
      'no "服务器地址已保存" after saving',
    );
    assert.equal(refusal, null, `the dialog refused ${store.base}: ${refusal}`);
    assert.deepEqual((await invokeCommand(driver, 'server_address_get')).value, {
      address: store.base,
      source: 'setting',
      stored: store.base,
    });
    const settings = JSON.parse(await readFile(path.join(configHome, SETTINGS), 'utf8'));
    assert.equal(settings.server_address, store.base);

    await logIn(driver, { password: PASSWORD });
    await assertSignedInAt(driver, store);
  });

  it('talks to the stored server after the shell is started again', async () => {
    await shell.stop();
    shell = undefined;
    // A new data folder: the page's storage (and its session) starts empty, so the address
    // can only come from the shell's settings.
    const driver = await start();
    assert.deepEqual((await invokeCommand(driver, 'server_address_get')).value, {
      address: store.base,
      source: 'setting',
      stored: store.base,
    });
    await logIn(driver, { password: PASSWORD });
    await assertSignedInAt(driver, store);
  });
});
