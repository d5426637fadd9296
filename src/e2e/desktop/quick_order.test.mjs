// One sale at the counter in the shell, end to end: the real interface built into the product
// shell logs in through the form against a real korva-server, opens "项目消费", adds a product
// from the picker, pays it in cash in "确认收款", and the order, its line, the stock movement
// and the cash payment are read back from the server's database.
//
// The interface talks to the API address it was built with, so the store server listens there
// (see interface_update.test.mjs). The database is read with the sqlite3 command
// (KORVA_SQLITE3, else from PATH).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { startShell, waitForPageLoad } from '../harness.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, loopbackApiOf, startStoreServer } from '../store_server.mjs';
import { clickOn, clickText, logIn, pathname, textOf, waitFor } from './page.mjs';

const UI_DIR = process.env.KORVA_E2E_UI_DIR;
const PRODUCT = '桌面端洗发露';

/** Rows of a query on the store server's database. */
function sql(store, query) {
  const run = spawnSync(
    process.env.KORVA_SQLITE3 || 'sqlite3',
    ['-json', path.join(store.dataDir, 'korva.db'), query],
    { encoding: 'utf8' },
  );
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.trim() ? JSON.parse(run.stdout) : [];
}

/** Posts to the store API as the demo administrator; answers `data`. */
async function adminCall(store, pathName, body) {
  const post = async (url, payload, token) =>
    (
      await fetch(`${store.base}${url}`, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
        },
        body: JSON.stringify(payload),
      })
    ).json();
  const login = await post('/api/store/auth/login', {
    mobile: ADMIN_MOBILE,
    password: DEMO_PASSWORD,
  });
  assert.equal(login.code, 0, login.msg);
  const answer = await post(pathName, body, login.data.token);
  assert.equal(answer.code, 0, answer.msg);
  return answer.data;
}

describe('the real interface in the shell: a quick-order sale', () => {
  let store;
  let shell;
  let driver;
  let productId;

  before(async () => {
    store = await startStoreServer(loopbackApiOf(UI_DIR));
    productId = (
      await adminCall(store, '/api/store/product/form', {
        type: 1,
        name: PRODUCT,
        price: '30.5',
        stock: 10,
      })
    ).id;
    shell = await startShell({ env: { KORVA_DESKTOP_AUTO_UPDATE: '0' } });
    driver = shell.driver;
  });

  after(async () => {
    await shell?.stop();
    await store?.stop();
  });

  it('logs in, adds a product, pays in cash; the order is written', async () => {
    await waitForPageLoad(driver);
    await logIn(driver);

    await driver.get('app://localhost/trade/quick-order');
    await waitForPageLoad(driver);
    await waitFor(
      driver,
      async () => (await pathname(driver)) === '/trade/quick-order',
      'the quick order screen did not open',
    );
    await clickText(driver, '[data-testid="item-kind"] .arco-radio-button', '产品');
    await clickText(driver, '[data-testid="item-card"]', PRODUCT, { contains: true });
    // The server priced the trade: the footer shows what is due.
    await waitFor(
      driver,
      async () => (await textOf(driver, '[data-testid="trade-footer-amount"]')) === '¥ 30.50',
      'the footer did not show ¥ 30.50 due',
    );

    await clickOn(driver, '[data-testid="trade-footer-pay"]');
    await waitFor(
      driver,
      async () => (await textOf(driver, '[data-testid="confirm-due"]')) === '30.50',
      'the confirmation did not show 30.50 due',
    );
    await clickText(driver, '[data-testid="confirm-method"]', '现金', { contains: true });
    await clickText(driver, '.arco-modal-footer .arco-btn-primary', '确定');
    await waitFor(
      driver,
      async () =>
        Boolean(
          await driver.executeScript(
            `return [...document.querySelectorAll('.arco-message')]
               .some((message) => message.innerText.includes('订单提交成功'))`,
          ),
        ),
      'no "订单提交成功" after paying',
    );
    // The screen starts over.
    await waitFor(
      driver,
      async () => (await textOf(driver, '[data-testid="trade-footer-amount"]')) === '¥ 0.00',
      'the screen did not start over',
    );

    const orders = sql(
      store,
      'SELECT id, type, member_id, total_original_cents, pay_cents, payment_name FROM orders',
    );
    assert.equal(orders.length, 1, JSON.stringify(orders));
    const [order] = orders;
    assert.deepEqual(
      { ...order, id: undefined },
      {
        id: undefined,
        type: 1,
        member_id: null,
        total_original_cents: 3050,
        pay_cents: 3050,
        payment_name: '现金',
      },
    );
    assert.deepEqual(
      sql(
        store,
        `SELECT product_id, product_name, list_price_cents, price_cents, number
           FROM order_lines WHERE order_id = ${Number(order.id)}`,
      ),
      [
        {
          product_id: productId,
          product_name: PRODUCT,
          list_price_cents: 3050,
          price_cents: 3050,
          number: 1,
        },
      ],
    );
    assert.deepEqual(sql(store, `SELECT stock FROM products WHERE id = ${Number(productId)}`), [
      { stock: 9 },
    ]);
  });
});
