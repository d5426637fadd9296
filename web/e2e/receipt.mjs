// Browser test of receipts against a real korva-server on a fresh database with the demo
// store: the renderer draws orders in Chromium (a harness page) and the printed bars read back
// as the order numbers; "打印设置" refuses cloud printing without a printer, binds one and
// saves the configuration; a sale with "打印小票" on prints its HTML receipt through the hidden
// frame (the frame's print dialog is caught), whose title, lines and bars match the order.
// Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs, and the sqlite3 command.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs, ok } from './support/api.mjs';
import { sqlRows, sqlValue } from './support/database.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { decodeBitmap, decodeRuns } from './support/code39.mjs';
import { startHarness } from './support/harness.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

const UI_TIMEOUT = 30_000;

let server;
let browser;
let harness;
let admin;
let session;

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
  admin = await apiAs(server.base, ADMIN_MOBILE);
  harness = await startHarness({ apiBase: server.base, pages: ['receipt-render'] });
});

after(async () => {
  await session?.context.close().catch(() => undefined);
  await browser?.close();
  await harness?.stop();
  await server?.stop();
});

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `receipt-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  await session?.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
  if (session?.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
});

const sql = (query) => sqlRows(server.dataDir, query);

const one = (query) => sqlValue(server.dataDir, query);

const dialogTitled = (page, title) =>
  page
    .locator('.arco-modal')
    .filter({ has: page.locator('.arco-modal-title', { hasText: title }) });

const line = (name, number = 1, total = '30') => ({
  id: 1,
  product_name: name,
  number,
  total_price: total,
});

const ORDER = {
  id: 1,
  order_number: '2612170001',
  created_at: '2026-12-17 09:00:00',
  operator: { name: '店长' },
  member: { name: '张三', mobile: '13700000001' },
  products: [line('洗车'), line('打蜡', 2, '80')],
  total_original_price: '110',
  deduct_amount: '10',
  pay_amount: '100',
  payment: { name: '现金' },
};

const CONFIG = {
  name: '柯沃洗车',
  endnote: '谢谢惠顾',
  store_contact_mobile: '021-55550000',
  store_address: '演示路 1 号',
  store_qrcode: 'https://m.example.cn/s/1',
};

describe('receipt renderer in Chromium', () => {
  it('ends inside the estimated height and prints bars that read back', async () => {
    session = await newPage(browser);
    const { page } = session;
    page.setDefaultTimeout(UI_TIMEOUT);
    await page.goto(harness.page('receipt-render'));
    await waitForPredicate(page, () => document.body.dataset.ready === '1');
    const cases = [
      { what: 'a member sale', order: ORDER, config: CONFIG, bars: '2612170001' },
      {
        what: 'no member and long names',
        order: {
          ...ORDER,
          member: null,
          operator: null,
          payment: null,
          products: [line('超长'.repeat(15)), line('A'.repeat(30))],
        },
        config: { ...CONFIG, store_address: '某某省某某市'.repeat(10) },
        bars: '2612170001',
      },
      {
        what: 'letters in the number',
        order: { ...ORDER, order_number: 'AB12cd34' },
        config: CONFIG,
        bars: '--12--34',
      },
      {
        what: 'twelve digits, narrower bars',
        order: { ...ORDER, order_number: '261217000123' },
        config: { ...CONFIG, store_qrcode: '' },
        bars: '261217000123',
      },
    ];
    for (const { what, order, config, bars } of cases) {
      const drawn = await page.evaluate(
        ([o, c]) => window.renderReceipt(o, c, '2026-12-17T10:00:00'),
        [order, config],
      );
      assert.equal(drawn.width, 438, what);
      assert.ok(drawn.cursor <= drawn.height - 80, `${what}: ${drawn.cursor} in ${drawn.height}`);
      assert.equal(drawn.heightMm, Math.ceil(drawn.height / ((96 / 25.4) * 2)) + 4, what);
      const pixels = Buffer.from(drawn.pixels, 'base64');
      assert.equal(pixels.length, 438 * drawn.height * 4, what);
      const found = decodeBitmap({ pixels, width: 438, height: drawn.height });
      assert.equal(found?.text, bars, what);
      assert.ok(found.runs[0][0] >= 15 && found.runs.at(-1)[1] <= 423, `${what}: bars inside`);
    }
  });
});

describe('printer settings and print after trade', () => {
  it('binds a cloud printer, saves the settings and prints a sale in the browser', async () => {
    sql(`UPDATE stores SET qrcode = 'https://m.example.cn/s/1' WHERE name = '柯沃演示总店'`);
    const soap = await ok(
      admin.call('/api/store/product/form', { type: 1, name: '小票香皂', price: '12.5', stock: 9 }),
    );
    assert.ok(soap.id);

    session = await newPage(browser);
    const { page } = session;
    page.setDefaultTimeout(UI_TIMEOUT);
    // Every frame hands its print dialog to the test instead: the receipt's page is kept.
    await page.addInitScript(() => {
      window.print = () => {
        window.top.__printed = window.top.__printed ?? [];
        window.top.__printed.push(document.documentElement.outerHTML);
      };
    });
    await page.goto(`${server.base}/login`);
    await page.getByPlaceholder('请输入手机号').fill(ADMIN_MOBILE);
    await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await page.waitForURL((url) => url.pathname !== '/login');

    await page.goto(`${server.base}/setting?tab=printer`);
    const tab = page.getByTestId('printer-setting');
    await tab.getByTestId('printer-name').waitFor();
    // The configuration has loaded (a late answer would replace what is clicked below).
    await waitForPredicate(
      page,
      () => !document.querySelector('[data-testid="printer-setting"].arco-spin-loading'),
    );
    assert.match(
      await tab.getByTestId('printer-mode-hint').innerText(),
      /调起浏览器系统打印对话框/,
    );
    assert.equal(await tab.getByTestId('local-printer').count(), 0);

    // Cloud mode without a printer is refused before anything is sent.
    await tab.getByTestId('printer-mode').getByText('云打印机').click();
    await tab.getByTestId('printer-bound').getByText('未设置打印机').waitFor();
    await tab.getByTestId('printer-save').click();
    await page
      .locator('.arco-message', { hasText: '云打印需要先设置打印机，或切换为本地打印机' })
      .waitFor();
    assert.equal(one(`SELECT COUNT(*) FROM store_settings WHERE name = 'printer'`), 0);

    // Bind one: the form reloads with its id and state.
    await tab.getByTestId('printer-open-cloud').click();
    const dialog = dialogTitled(page, '设置打印机');
    await dialog.getByTestId('cloud-printer-name').locator('input').fill('前台');
    await dialog.getByTestId('cloud-printer-sn').locator('input').fill('KV58A0001');
    await dialog.getByRole('button', { name: '确定' }).click();
    await dialog.waitFor({ state: 'hidden' });
    await tab.getByTestId('printer-bound').getByText('已设置打印机').waitFor();
    await tab.getByTestId('printer-status').getByText('正常').waitFor();
    assert.equal(one(`SELECT sn FROM cloud_printers`), 'KV58A0001');

    // Back to local printing with a title and a closing line.
    await tab.getByTestId('printer-mode').getByText('本地打印机').click();
    await tab.getByTestId('printer-name').locator('input').fill('柯沃洗车');
    await tab.getByTestId('printer-endnote').locator('input').fill('谢谢惠顾 <再见>');
    await tab.getByTestId('printer-save').click();
    await page.locator('.arco-message', { hasText: '保存成功' }).first().waitFor();
    const saved = JSON.parse(one(`SELECT value FROM store_settings WHERE name = 'printer'`));
    assert.equal(saved.print_mode, 'local');
    assert.equal(saved.name, '柯沃洗车');
    assert.equal(saved.endnote, '谢谢惠顾 <再见>');

    // A sale with "打印小票" on prints its receipt through the print dialog.
    await page.goto(`${server.base}/trade/quick-order`);
    await page.locator('.arco-card-header-title', { hasText: '项目消费' }).waitFor();
    await page.getByTestId('item-kind').getByText('产品', { exact: true }).click();
    await page.getByTestId('trade-footer-print').click();
    await page.getByTestId('item-card').filter({ hasText: '小票香皂' }).click();
    await page.getByTestId('trade-footer-pay').click();
    const confirm = dialogTitled(page, '确认收款');
    await confirm.waitFor();
    const written = page.waitForResponse(
      (answer) =>
        /\/api\/store\/deal\/normal$/.test(new URL(answer.url()).pathname) &&
        JSON.parse(answer.request().postData() ?? '{}').submit === true,
    );
    await confirm.getByRole('button', { name: '确定' }).click();
    const deal = (await (await written).json()).data;
    assert.ok(deal.order_id);
    await page.locator('.arco-message', { hasText: '已调起打印，请在弹窗中选择打印机' }).waitFor();
    const printed = await waitForPredicate(page, () => window.__printed?.[0]);
    const number = one(`SELECT order_number FROM orders WHERE id = ${Number(deal.order_id)}`);
    assert.match(printed, /<title>小票<\/title>/);
    assert.match(printed, /柯沃洗车/);
    assert.match(printed, /小票香皂/);
    assert.match(printed, /谢谢惠顾 &lt;再见&gt;/);
    assert.match(printed, new RegExp(`订单号：${number}`));
    assert.match(printed, /门店地址：演示路 1 号/);
    assert.match(printed, /<img id="receipt-qr" alt="店铺二维码" src="data:image\/svg\+xml/);
    // The vector bars read back as the order number.
    const rects = [...printed.matchAll(/<rect x="(\d+)" y="0" width="(\d+)" height="34"/g)].map(
      (m) => [Number(m[1]), Number(m[1]) + Number(m[2])],
    );
    assert.equal(decodeRuns(rects), number);
    // The frame is gone a second after its print dialog.
    await waitForPredicate(
      page,
      () => !document.querySelector('[data-testid="receipt-print-frame"]'),
    );
  });
});
