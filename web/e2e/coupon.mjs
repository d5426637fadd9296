// Browser test of the coupon screen ("优惠券") and the counter's coupon bar against a real
// korva-server: an amount coupon is created in the form and sent to a member in the send
// dialog; the quick order screen offers it for that member, applies it when chosen and the
// order is written with it; the claim records show it "已使用"; a refund makes it unused again.
// Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs, ok } from './support/api.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

const UI_TIMEOUT = 30_000;
const MOBILE = '13700000077';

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
  const name = `coupon-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  await session?.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
  if (session?.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
});

const dialogTitled = (page, title) =>
  page
    .locator('.arco-modal')
    .filter({ has: page.locator('.arco-modal-title', { hasText: title }) });

const field = (scope, testid) =>
  scope.locator(`[data-testid="${testid}"] input, input[data-testid="${testid}"]`).first();

async function amountDue(page, amount) {
  await waitForPredicate(
    page,
    (text) =>
      document.querySelector('[data-testid="trade-footer-amount"]')?.textContent?.trim() === text,
    `¥ ${amount}`,
  );
}

async function rowAction(page, name, action) {
  const row = page.getByTestId('coupon-table').locator('tbody tr', { hasText: name });
  await row.getByText('操作', { exact: true }).click();
  await page.locator('.arco-dropdown-option', { hasText: action }).click();
}

describe('coupons', () => {
  it('creates, sends, applies at the counter, records the use and gives it back on refund', async () => {
    const member = await ok(
      admin.call('/api/store/member/form', { name: '领券会员', mobile: MOBILE }),
    );
    await ok(admin.call('/api/store/product/form', { type: 2, name: '精洗', price: 80 }));

    session = await newPage(browser);
    const { page } = session;
    page.setDefaultTimeout(UI_TIMEOUT);
    await page.goto(`${server.base}/login`);
    await page.getByPlaceholder('请输入手机号').fill(ADMIN_MOBILE);
    await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await page.waitForURL((url) => url.pathname !== '/login');

    // The form: an amount coupon of 20 yuan from 50 yuan.
    await page.goto(`${server.base}/marketing/coupon`);
    await page.getByTestId('coupon-new').click();
    const form = dialogTitled(page, '新增优惠券');
    await field(form, 'coupon-form-name').fill('满50减20');
    await field(form, 'coupon-form-value').fill('20');
    await field(form, 'coupon-form-min').fill('50');
    await form.getByRole('button', { name: '确定' }).click();
    await page.locator('.arco-message', { hasText: '优惠券已创建' }).waitFor();
    await page.getByTestId('coupon-table').getByText('满50元可用 · 全部项目可用').waitFor();

    // Sent to the member.
    await rowAction(page, '满50减20', '派券');
    const send = dialogTitled(page, '派发优惠券');
    await send.getByTestId('coupon-send-members').click();
    await page.keyboard.type(MOBILE);
    await page.locator('.arco-select-option', { hasText: MOBILE }).click();
    await send.getByRole('button', { name: '确认派发' }).click();
    await page.locator('.arco-message', { hasText: '已派发 1 张' }).waitFor();

    // The counter offers it for the member and applies it when chosen.
    await page.goto(`${server.base}/trade/quick-order`);
    await page.locator('.arco-card-header-title', { hasText: '项目消费' }).waitFor();
    await page.getByTestId('member-bar-select').click();
    const picker = dialogTitled(page, '选择会员');
    await picker.getByTestId('member-select-search').locator('input').fill(MOBILE);
    await picker.getByTestId('member-select-search').locator('input').press('Enter');
    await picker.waitFor({ state: 'hidden' });
    await page.getByTestId('item-kind').getByText('服务', { exact: true }).click();
    await page.getByTestId('item-card').filter({ hasText: '精洗' }).click();
    await amountDue(page, '80.00');
    await page.getByTestId('coupon-bar').getByText('有 1 张优惠券可用').waitFor();
    await page.getByTestId('coupon-bar').click();
    await page.getByTestId('coupon-card').filter({ hasText: '满50减20' }).click();
    await amountDue(page, '60.00');
    await page.getByTestId('coupon-bar').getByText('满50减20').waitFor();

    await page.getByTestId('trade-footer-pay').click();
    const confirm = dialogTitled(page, '确认收款');
    await confirm.waitFor();
    const written = page.waitForResponse(
      (answer) =>
        new URL(answer.url()).pathname === '/api/store/deal/normal' &&
        JSON.parse(answer.request().postData() ?? '{}').submit === true,
    );
    await confirm.getByRole('button', { name: '确定' }).click();
    const result = (await (await written).json()).data;
    assert.equal(result.coupon_discount, 20);
    assert.equal(result.pay_amount, 60);

    // The claim records say it was used.
    await page.goto(`${server.base}/marketing/coupon`);
    await rowAction(page, '满50减20', '查看明细');
    const records = dialogTitled(page, '明细 · 满50减20');
    await records.getByText('已使用').waitFor();
    await records.getByText('领券会员').waitFor();

    // A refund gives it back.
    await ok(admin.call('/api/store/order/refund', { id: result.order_id }));
    await records.getByRole('button', { name: '刷新' }).click();
    await records.getByTestId('coupon-records-table').getByText('未使用').waitFor();
    const held = await ok(
      admin.call('/api/store/marketing/coupon/records', {
        member_id: member.id,
        page: 1,
        pageSize: 10,
      }),
    );
    assert.equal(held.list[0].status, 0);
  });
});
