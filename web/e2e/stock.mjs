// Browser tests of the stock screens against a real korva-server: a purchase of two products,
// a damage document, one product's journal with its tabs and the red warning level of the
// stock query. Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs as apiAsAt } from './support/api.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

const UI_TIMEOUT = 30_000;

let server;
let browser;
let session;
const sessions = new Set();

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
});

after(async () => {
  for (const s of sessions) await s.context.close().catch(() => undefined);
  await browser?.close();
  await server?.stop();
});

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `stock-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  for (const s of sessions) {
    await s.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
    if (s.consoleErrors.length) console.error(s.consoleErrors.join('\n'));
  }
});

async function loginAs(page, mobile) {
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
}

const modal = (page, title) => page.locator('.arco-modal').filter({ hasText: title });

/** Picks `names` in the item picker opened by "添加产品" and confirms. */
async function pickProducts(page, names) {
  await page.getByTestId('stock-new-add').click();
  const picker = modal(page, '选择商品');
  for (const name of names) {
    await picker.locator('tbody tr', { hasText: name }).locator('td').nth(1).click();
    await picker.locator('tbody tr', { hasText: name }).locator('.arco-checkbox-checked').waitFor();
  }
  await picker.getByRole('button', { name: '确定' }).click();
  await picker.waitFor({ state: 'hidden' });
}

describe('stock screens', () => {
  let api;
  let ids;

  before(async () => {
    api = await apiAsAt(server.base, ADMIN_MOBILE);
    ids = {};
    for (const [name, stock, warn] of [
      ['入库甲洗发水', 0, 2],
      ['入库乙护发素', 3, 5],
      ['入库丙发蜡', 0, 0],
    ]) {
      const saved = await api.call('/api/store/product/form', {
        type: 1,
        name,
        price: '20',
        cost_price: '0',
        stock,
        stock_warn: warn,
      });
      assert.equal(saved.code, 0, saved.msg);
      ids[name] = saved.data.id;
    }
    session = await newPage(browser);
    session.page.setDefaultTimeout(UI_TIMEOUT);
    sessions.add(session);
    await loginAs(session.page, ADMIN_MOBILE);
  });

  it('purchases two products on the inbound screen', async () => {
    const { page } = session;
    await page.goto(`${server.base}/stock/inbound`);
    await page.getByTestId('stock-in-new').click();
    const dialog = modal(page, '新建入库');
    await dialog.waitFor();
    await pickProducts(page, ['入库甲洗发水', '入库乙护发素']);
    const rows = dialog.locator('[data-testid="stock-new-lines"] tbody tr');
    await rows.nth(1).waitFor();
    // 10 at 12.50 and 2 at 8.00.
    await rows.nth(0).locator('[data-testid="stock-new-quantity"] input').fill('10');
    await rows.nth(0).locator('[data-testid="stock-new-price"] input').fill('12.50');
    await rows.nth(1).locator('[data-testid="stock-new-quantity"] input').fill('2');
    await rows.nth(1).locator('[data-testid="stock-new-price"] input').fill('8');
    await dialog.getByTestId('stock-new-remark').locator('textarea').fill('第一批进货');
    await rows.nth(1).locator('td').first().click(); // leave the field so it commits
    await dialog.getByRole('button', { name: '确认入库' }).click();
    await page.locator('.arco-message', { hasText: '入库成功' }).waitFor();
    await dialog.waitFor({ state: 'hidden' });
    const row = page.locator('[data-testid="stock-in-table"] tbody tr').first();
    await row.locator('.arco-tag', { hasText: '采购入库' }).waitFor();

    // The document's detail shows its lines.
    await row.locator('.arco-link', { hasText: '详情' }).click();
    const detail = modal(page, '入库详情');
    await detail.locator('tbody tr', { hasText: '入库甲洗发水' }).waitFor();
    assert.match(await detail.innerText(), /125\.00/);
    await detail.getByRole('button', { name: '关闭' }).click();

    const product = await api.call('/api/store/product/detail', { id: ids['入库甲洗发水'] });
    assert.equal(product.data.stock, 10);
    assert.equal(product.data.cost_price, 12.5);
    const other = await api.call('/api/store/product/detail', { id: ids['入库乙护发素'] });
    const docs = await api.call('/api/store/stock/list', { type: 'in' });
    const doc = await api.call('/api/store/stock/detail', { id: docs.data.list[0].id });
    assert.equal(other.data.stock, 5, JSON.stringify(doc));
    // 3 at 0.00 and 2 at 8.00: 3.20
    assert.equal(other.data.cost_price, 3.2);
  });

  it('damages one unit on the outbound screen', async () => {
    const { page } = session;
    await page.goto(`${server.base}/stock/outbound`);
    await page.getByTestId('stock-out-new').click();
    const dialog = modal(page, '新建出库');
    await dialog.waitFor();
    await pickProducts(page, ['入库乙护发素']);
    const row = dialog.locator('[data-testid="stock-new-lines"] tbody tr').first();
    await row.locator('td', { hasText: /^5$/ }).waitFor(); // its stock
    await row.locator('[data-testid="stock-new-quantity"] input').fill('1');
    await row.locator('td').first().click();
    await dialog.getByRole('button', { name: '确认出库' }).click();
    await page.locator('.arco-message', { hasText: '出库成功' }).waitFor();
    await page
      .locator('[data-testid="stock-out-table"] tbody tr')
      .first()
      .locator('.arco-tag', { hasText: '报损出库' })
      .waitFor();
    const product = await api.call('/api/store/product/detail', { id: ids['入库乙护发素'] });
    assert.equal(product.data.stock, 4);
  });

  it('shows the stock at its warning level in red and one product journal with its tabs', async () => {
    const { page } = session;
    await page.goto(`${server.base}/stock/query`);
    await page.getByTestId('stock-query-search').locator('input').fill('入库');
    await page.getByTestId('stock-query-search-button').click();
    const row = (name) =>
      page.locator('[data-testid="stock-query-table"] tbody tr', { hasText: name });
    // The warning level is 0 (the catalogue does not set it yet): stock 0 is red, 4 and 10 not.
    await row('入库丙发蜡').locator('.stock-low', { hasText: '0' }).waitFor();
    assert.equal(await row('入库乙护发素').locator('.stock-low').count(), 0);
    assert.equal(await row('入库甲洗发水').locator('.stock-low').count(), 0);
    assert.match(await row('入库甲洗发水').innerText(), /125\.00/); // 10 × 12.50

    const dialog = modal(page, '变动记录');
    await row('入库丙发蜡').locator('.arco-link', { hasText: '查看详情' }).click();
    await dialog.locator('.stock-product-name', { hasText: '入库丙发蜡' }).waitFor();
    assert.match(
      (await dialog.getByTestId('stock-product-stock').getAttribute('class')) ?? '',
      /is-danger/,
    );
    await dialog.locator('.arco-modal-close-btn').click();
    await dialog.waitFor({ state: 'hidden' });

    await row('入库乙护发素').locator('.arco-link', { hasText: '查看详情' }).click();
    await dialog.locator('.stock-product-name', { hasText: '入库乙护发素' }).waitFor();
    assert.match(
      (await dialog.getByTestId('stock-product-stock').getAttribute('class')) ?? '',
      /is-success/,
    );
    const journal = dialog.locator('[data-testid="stock-product-journal"] tbody tr');
    // The initial stock, the purchase and the damage.
    await waitForPredicate(
      page,
      () =>
        document.querySelectorAll('[data-testid="stock-product-journal"] tbody tr.arco-table-tr')
          .length === 3,
    );
    assert.match(await journal.first().innerText(), /报损出库/);
    assert.match(await journal.first().innerText(), /-1/);
    await dialog.locator('.arco-tabs-tab', { hasText: '入库记录' }).click();
    await waitForPredicate(
      page,
      () =>
        document.querySelectorAll('[data-testid="stock-product-journal"] tbody tr.arco-table-tr')
          .length === 2,
    );
    assert.doesNotMatch(await dialog.getByTestId('stock-product-journal').innerText(), /报损出库/);
    await dialog.locator('.arco-tabs-tab', { hasText: '出库记录' }).click();
    await waitForPredicate(
      page,
      () =>
        document.querySelectorAll('[data-testid="stock-product-journal"] tbody tr.arco-table-tr')
          .length === 1,
    );
    assert.match(await journal.first().innerText(), /报损出库/);
  });

  it('lists the store journal by product words on the journal screen', async () => {
    const { page } = session;
    await page.goto(`${server.base}/stock/detail`);
    await page.getByTestId('stock-journal-search').locator('input').fill('入库甲');
    await page.getByTestId('stock-journal-search-button').click();
    await waitForPredicate(
      page,
      () =>
        document.querySelectorAll('[data-testid="stock-journal-table"] tbody tr.arco-table-tr')
          .length === 1,
    );
    const text = await page.getByTestId('stock-journal-table').innerText();
    assert.match(text, /入库甲洗发水/);
    assert.match(text, /\+10/);
    assert.match(text, /125\.00/);
  });

  it('switches sales below zero on and off on the stock query screen', async () => {
    const { page } = session;
    await page.goto(`${server.base}/stock/query`);
    const rule = page.getByTestId('stock-sell-below-zero');
    await rule.waitFor();
    assert.equal(await rule.getAttribute('aria-checked'), 'false');
    const detail = async () =>
      (await api.call('/api/store/setting/stock/detail', {})).data.sell_below_zero;
    assert.equal(await detail(), 0);
    for (const [expected, checked] of [
      [1, 'true'],
      [0, 'false'],
    ]) {
      await rule.click();
      await page.locator('.arco-message', { hasText: '保存成功' }).last().waitFor();
      assert.equal(await rule.getAttribute('aria-checked'), checked);
      assert.equal(await detail(), expected);
    }
  });
});
