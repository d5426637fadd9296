// Browser test of "订单管理" against a real korva-server on a fresh database with the demo
// store: a member sale made through the deal API is found on /order by the member's mobile,
// its detail drawer opened and the order refunded there; "删除" then appears and deletes it.
// The database is read with the sqlite3 command (KORVA_SQLITE3, else from PATH): the refund
// gave back the balance and the stock, and every ledger still sums to its figure. Needs
// KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs, ok } from './support/api.mjs';
import { sqlValue } from './support/database.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

const UI_TIMEOUT = 30_000;
const MOBILE = '13700000001';

let server;
let browser;
let admin;
let session;

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
  admin = await apiAs(server.base, ADMIN_MOBILE);
});

after(async () => {
  await session?.context.close().catch(() => undefined);
  await browser?.close();
  await server?.stop();
});

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `order-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  await session?.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
  if (session?.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
});

const one = (query) => sqlValue(server.dataDir, query);

/** Every figure equals the sum of its ledger's movements. */
function assertLedgersConserve() {
  assert.equal(
    one(
      `SELECT COUNT(*) FROM members m WHERE m.balance_cents <> (SELECT COALESCE(SUM(amount_cents), 0) FROM member_balance_movements b WHERE b.member_id = m.id) OR m.integral <> (SELECT COALESCE(SUM(amount), 0) FROM member_points_movements p WHERE p.member_id = m.id)`,
    ),
    0,
  );
  assert.equal(
    one(
      `SELECT COUNT(*) FROM products p WHERE p.stock <> (SELECT COALESCE(SUM(CASE WHEN s.direction = 'in' THEN s.quantity ELSE -s.quantity END), 0) FROM stock_movements s WHERE s.product_id = p.id)`,
    ),
    0,
  );
}

describe('orders', () => {
  it('finds a sale by mobile, refunds it in the drawer and deletes it', async () => {
    // A member and a sale of two units paid by the payment method.
    const member = await ok(
      admin.call('/api/store/member/form', { name: '订单甲', mobile: MOBILE }),
    );
    const oil = await ok(
      admin.call('/api/store/product/form', { type: 1, name: '订单机油', price: '50', stock: 5 }),
    );
    const sale = await ok(
      admin.call('/api/store/deal/normal', {
        member: { id: member.id },
        payment: { id: 1 },
        products: [{ id: oil.id, number: 2, staffs: [], is_custom_price: false, price: 0 }],
        submit: true,
      }),
    );
    assert.ok(sale.order_id);
    assert.equal(one(`SELECT stock FROM products WHERE id = ${Number(oil.id)}`), 3);

    session = await newPage(browser);
    const { page } = session;
    page.setDefaultTimeout(UI_TIMEOUT);
    await page.goto(`${server.base}/login`);
    await page.getByPlaceholder('请输入手机号').fill(ADMIN_MOBILE);
    await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await page.waitForURL((url) => url.pathname !== '/login');
    await page.goto(`${server.base}/order`);

    // Search by the member's mobile.
    await page.getByTestId('order-search-type').click();
    await page.locator('.arco-select-option', { hasText: '顾客手机号' }).click();
    const search = page.getByTestId('order-search').locator('input.arco-input');
    assert.equal(await search.getAttribute('placeholder'), '请输入顾客手机号');
    await search.fill(MOBILE);
    await page.getByTestId('order-search-button').click();
    const row = page.getByTestId('order-table').locator('tbody tr', { hasText: '订单甲' });
    await row.waitFor();
    assert.equal(await page.getByTestId('order-table').locator('tbody tr').count(), 1);
    assert.match(await row.innerText(), /订单机油 x 2/);
    assert.equal(await row.getByTestId('order-delete').count(), 0);

    // The drawer: refund.
    await row.getByTestId('order-detail-button').click();
    const drawer = page.getByTestId('order-detail');
    await drawer.getByTestId('order-detail-number').waitFor();
    assert.match(await drawer.getByTestId('order-detail-number').innerText(), /\d{10}/);
    await drawer.getByTestId('order-detail-refund').click();
    await page.locator('.arco-message', { hasText: '操作成功' }).first().waitFor();
    await drawer.waitFor({ state: 'hidden' });

    // The list reloads with the order refunded, and offers "删除".
    await row.getByText('已退款').waitFor();
    assert.ok(one(`SELECT refunded_at FROM orders WHERE id = ${Number(sale.order_id)}`));
    assert.equal(one(`SELECT stock FROM products WHERE id = ${Number(oil.id)}`), 5);
    assert.equal(one(`SELECT sales_count FROM products WHERE id = ${Number(oil.id)}`), 0);
    assert.equal(
      one(
        `SELECT COUNT(*) FROM stock_movements WHERE reverses_id IS NOT NULL AND sub_type = 'return'`,
      ),
      1,
    );
    assertLedgersConserve();

    // The detail no longer offers "退单".
    await row.getByTestId('order-detail-button').click();
    await drawer.getByTestId('order-detail-status').waitFor();
    assert.match(await drawer.getByTestId('order-detail-status').innerText(), /已退款/);
    assert.equal(await drawer.getByTestId('order-detail-refund').count(), 0);
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'hidden' });

    await row.getByTestId('order-delete').click();
    await page.locator('.arco-popconfirm').getByRole('button', { name: '确认' }).click();
    await waitForPredicate(
      page,
      () => !document.querySelector('[data-testid="order-table"] tbody tr td .arco-btn'),
    );
    assert.ok(one(`SELECT deleted_at FROM orders WHERE id = ${Number(sale.order_id)}`));
    assert.equal(one(`SELECT COUNT(*) FROM orders`), 1);
    assertLedgersConserve();
  });
});
