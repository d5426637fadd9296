// Browser tests of the counter ("项目消费", "快捷收款") against a real korva-server on a fresh
// database with the demo store: sales priced and written by the server, checked in the
// orders and ledgers it wrote. Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs, and
// the sqlite3 command (KORVA_SQLITE3, else from PATH) to read the database.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs, ok } from './support/api.mjs';
import { sqlRows } from './support/database.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';
import { fillTemplate } from './support/xlsx.mjs';

const UI_TIMEOUT = 30_000;

let server;
let browser;
let admin;
const sessions = new Set();

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
  admin = await apiAs(server.base, ADMIN_MOBILE);
});

after(async () => {
  for (const session of sessions) await session.context.close().catch(() => undefined);
  await browser?.close();
  await server?.stop();
});

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `trade-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  let n = 0;
  for (const session of sessions) {
    await session.page
      .screenshot({ path: `e2e/artifacts/${name}-${(n += 1)}.png` })
      .catch(() => undefined);
    if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
  }
});

// ---- helpers ----------------------------------------------------------------------------

async function open(context) {
  const session = context
    ? { context, page: await context.newPage(), consoleErrors: [] }
    : await newPage(browser);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  sessions.add(session);
  return session;
}

async function loginAs(page, mobile = ADMIN_MOBILE, password = DEMO_PASSWORD) {
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
}

const sql = (query) => sqlRows(server.dataDir, query);

async function product(type, name, price, stock = 0) {
  return (await ok(admin.call('/api/store/product/form', { type, name, price, stock }))).id;
}

async function staffMember(name) {
  const job = await ok(admin.call('/api/store/job/form', { name: `岗位${name}` }));
  return (await ok(admin.call('/api/store/staff/form', { name, job_id: job.id }))).id;
}

/** Members with opening balances, through the member import (the only way in before top-ups). */
async function importMembers(rows) {
  const template = Buffer.from(
    await (
      await fetch(`${server.base}/api/store/member/import/template`, {
        headers: { Authorization: `Bearer ${admin.token}` },
      })
    ).arrayBuffer(),
  );
  const form = new FormData();
  form.append(
    'file',
    new Blob([fillTemplate(template, rows)], {
      type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
    }),
    'members.xlsx',
  );
  const reply = await (
    await fetch(`${server.base}/api/store/member/import`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${admin.token}` },
      body: form,
    })
  ).json();
  assert.equal(reply.code, 0, reply.msg);
  assert.equal(reply.data.created, rows.length, JSON.stringify(reply.data));
}

async function memberByMobile(mobile) {
  const page = await ok(
    admin.call('/api/store/member/list', { page: 1, pageSize: 10, words: mobile }),
  );
  const found = page.list.find((row) => row.mobile === mobile);
  assert.ok(found, `member ${mobile}`);
  return found;
}

/** Balance (cents) and points of a member as its ledgers and record hold them. */
function memberFigures(id) {
  const [row] = sql(`SELECT balance_cents, integral FROM members WHERE id = ${Number(id)}`);
  const [balance] = sql(
    `SELECT COALESCE(SUM(amount_cents), 0) AS sum FROM member_balance_movements WHERE member_id = ${Number(id)}`,
  );
  const [points] = sql(
    `SELECT COALESCE(SUM(amount), 0) AS sum FROM member_points_movements WHERE member_id = ${Number(id)}`,
  );
  assert.equal(balance.sum, row.balance_cents, 'the balance ledger sums to the balance');
  assert.equal(points.sum, row.integral, 'the points ledger sums to the points');
  return { balance: row.balance_cents, points: row.integral };
}

const orderRow = (id) => sql(`SELECT * FROM orders WHERE id = ${Number(id)}`)[0];
const orderLines = (id) =>
  sql(`SELECT * FROM order_lines WHERE order_id = ${Number(id)} ORDER BY line_no`);

const dialogTitled = (page, title) =>
  page
    .locator('.arco-modal')
    .filter({ has: page.locator('.arco-modal-title', { hasText: title }) });

const lines = (page) => page.locator('[data-testid="trade-lines"] tbody tr');

/** Waits until the footer shows `amount` due (after the server priced the trade). */
async function amountDue(page, amount) {
  await waitForPredicate(
    page,
    (text) =>
      document.querySelector('[data-testid="trade-footer-amount"]')?.textContent?.trim() === text,
    `¥ ${amount}`,
  );
}

async function openQuickOrder(page, kind = '产品') {
  await page.goto(`${server.base}/trade/quick-order`);
  await page.locator('.arco-card-header-title', { hasText: '项目消费' }).waitFor();
  await page.getByTestId('item-kind').getByText(kind, { exact: true }).click();
}

async function addItem(page, name) {
  await page.getByTestId('item-card').filter({ hasText: name }).click();
}

async function setField(locator, value) {
  await locator.click();
  await locator.fill(String(value));
  await locator.press('Tab');
}

/**
 * "开单并收款", then (after `inDialog`, if given) OK in "确认收款"; answers the written deal's
 * result.
 */
async function pay(page, { expectDue, method, inDialog } = {}) {
  await page.getByTestId('trade-footer-pay').click();
  const dialog = dialogTitled(page, '确认收款');
  await dialog.waitFor();
  if (expectDue !== undefined) {
    await waitForPredicate(
      page,
      (text) => document.querySelector('[data-testid="confirm-due"]')?.textContent?.trim() === text,
      expectDue,
    );
  }
  if (method) await dialog.getByTestId('confirm-method').filter({ hasText: method }).click();
  if (inDialog) await inDialog(dialog);
  const written = page.waitForResponse(
    (answer) =>
      /\/api\/store\/deal\/(normal|fastConsume)$/.test(new URL(answer.url()).pathname) &&
      JSON.parse(answer.request().postData() ?? '{}').submit === true,
  );
  await dialog.getByRole('button', { name: '确定' }).click();
  const answer = await written;
  assert.match(answer.request().headers()['idempotency-key'] ?? '', /^[0-9a-f-]{36}$/);
  const body = await answer.json();
  assert.equal(body.code, 0, body.msg);
  await dialog.waitFor({ state: 'hidden' });
  return body.data;
}

// ---- the tests --------------------------------------------------------------------------

describe('quick order', () => {
  it('sells two products to a walk-in with a changed price and a staff member', async () => {
    const shampoo = await product(1, '洗发露', 30, 10);
    const conditioner = await product(1, '护发素', 20, 10);
    const stylist = await staffMember('收银员工甲');
    const { page } = await open();
    await loginAs(page);
    await openQuickOrder(page);
    await addItem(page, '洗发露');
    await addItem(page, '护发素');
    await amountDue(page, '50.00');

    await setField(lines(page).nth(0).getByTestId('line-price').locator('input'), 25);
    await amountDue(page, '45.00');

    await lines(page).nth(1).getByTestId('line-staff').click();
    const staffTable = page.getByTestId('staff-select-table');
    await staffTable.locator('tbody tr', { hasText: '收银员工甲' }).click();
    await page.getByTestId('staff-select-ok').click();
    await lines(page).nth(1).locator('.arco-avatar').first().waitFor();

    const result = await pay(page, { expectDue: '45.00', method: '现金' });
    await page.locator('.arco-message', { hasText: '订单提交成功' }).waitFor();
    await amountDue(page, '0.00');
    assert.equal(
      await lines(page).locator('td').first().innerText(),
      '请从右侧选择产品/服务加入订单',
    );

    const order = orderRow(result.order_id);
    assert.equal(order.member_id, null);
    assert.equal(order.type, 1);
    assert.equal(order.total_original_cents, 4500);
    assert.equal(order.pay_cents, 4500);
    assert.equal(order.payment_name, '现金');
    const written = orderLines(result.order_id);
    assert.deepEqual(
      written.map((line) => [
        line.product_id,
        line.list_price_cents,
        line.price_cents,
        line.number,
      ]),
      [
        [shampoo, 3000, 2500, 1],
        [conditioner, 2000, 2000, 1],
      ],
    );
    const credited = sql(
      `SELECT staff_id, order_line_id FROM commission_records WHERE order_id = ${Number(result.order_id)}`,
    );
    assert.deepEqual(
      credited.map((row) => [row.staff_id, row.order_line_id]),
      [[stylist, written[1].id]],
    );
  });

  it("proposes a line staff member's commission in the staff dialog and writes it", async () => {
    // A job with a 10 % rule on the service, and a staff member of it.
    const job = await ok(admin.call('/api/store/job/form', { name: '技师提成' }));
    const stylist = (
      await ok(admin.call('/api/store/staff/form', { name: '提成技师小李', job_id: job.id }))
    ).id;
    const cut = await product(2, '提成精剪', 80);
    await ok(
      admin.call('/api/store/commission/form', {
        configurable_type: 2,
        configurable_id: cut,
        configs: [{ job_id: job.id, type: 2, rate: 10 }],
      }),
    );
    const { page } = await open();
    await loginAs(page);
    await openQuickOrder(page, '服务');
    await addItem(page, '提成精剪');
    await amountDue(page, '80.00');

    const commissionShown = (value) =>
      waitForPredicate(
        page,
        (text) =>
          document.querySelector(
            '[data-testid="staff-select"] [data-testid="staff-commission"] input',
          )?.value === text,
        value,
      );
    await lines(page).nth(0).getByTestId('line-staff').click();
    const dialog = page.getByTestId('staff-select');
    await dialog.getByText('提成精剪').waitFor();
    await dialog.getByText('¥80.00').waitFor();
    const row = dialog.locator('tbody tr', { hasText: '提成技师小李' });
    await row.locator('td').nth(2).click();
    await commissionShown('8.00');
    await dialog.getByTestId('staff-select-ok').click();
    await dialog.waitFor({ state: 'hidden' });
    await lines(page).nth(0).locator('.arco-avatar').first().waitFor();

    // Opened again from the line, the staff member is ticked with the same commission.
    await lines(page).nth(0).getByTestId('line-staff').click();
    await row.locator('.arco-checkbox-checked').waitFor();
    await commissionShown('8.00');
    await dialog.getByTestId('staff-select-ok').click();
    await dialog.waitFor({ state: 'hidden' });

    const result = await pay(page, { expectDue: '80.00', method: '现金' });
    await page.locator('.arco-message', { hasText: '订单提交成功' }).waitFor();
    const [line] = orderLines(result.order_id);
    const credited = sql(
      `SELECT staff_id, order_line_id, job_id, kind, performance_cents, commission_cents,
              appoint_commission_cents, is_appoint, is_manual
         FROM commission_records WHERE order_id = ${Number(result.order_id)}`,
    );
    assert.deepEqual(credited, [
      {
        staff_id: stylist,
        order_line_id: line.id,
        job_id: job.id,
        kind: 'deal',
        performance_cents: 8000,
        commission_cents: 800,
        appoint_commission_cents: 0,
        is_appoint: 0,
        is_manual: 0,
      },
    ]);
  });

  it('sells to a member paying partly from the balance and with points as cash', async () => {
    // Points: 1 point per yuan paid or taken from the balance; 10 points pay 1 yuan.
    await ok(
      admin.call('/api/store/setting/integral/form', {
        is_enable: 1,
        apply_card: 0,
        consume: 1,
        deduct_card: 1,
        wemall: 0,
        cash_enable: 1,
        cash_rate: 10,
      }),
    );
    await product(2, '头皮护理', 100);
    await product(2, '精油按摩', 80);
    const mobile = '13766660001';
    await importMembers([['积分会员', mobile, '女', '', '', '', '150', '', '']]);
    const member = await memberByMobile(mobile);
    // A first sale (through the API) takes 100.00 from the balance and earns 100 points.
    await ok(
      admin.call('/api/store/deal/normal', {
        member: { id: member.id, name: member.name, mobile, balance: '150.00' },
        payment: { id: 1, name: '现金' },
        products: [
          {
            id: (
              await ok(
                admin.call('/api/store/product/list', { page: 1, pageSize: 5, words: '头皮护理' }),
              )
            ).list[0].id,
            price: '100.00',
            number: 1,
            staffs: [],
            is_custom_price: false,
          },
        ],
        submit: true,
        use_integral: 0,
        change_give: '0.00',
        coupon_id: 0,
        images: [],
        remark: '',
      }),
    );
    assert.deepEqual(memberFigures(member.id), { balance: 5000, points: 100 });

    const { page } = await open();
    await loginAs(page);
    await openQuickOrder(page, '服务');
    await page.getByTestId('member-bar-select').click();
    const picker = dialogTitled(page, '选择会员');
    await picker.getByTestId('member-select-search').locator('input').fill(mobile);
    await picker.getByTestId('member-select-search').locator('input').press('Enter');
    await picker.waitFor({ state: 'hidden' });
    await page.getByTestId('member-bar-shown-name').getByText('积分会员').waitFor();
    await addItem(page, '精油按摩');
    // 80.00 due, the balance 50.00 pays first → 30.00 left.
    await amountDue(page, '30.00');

    const result = await pay(page, {
      expectDue: '30.00',
      method: '扫码收款',
      async inDialog(dialog) {
        await dialog
          .getByTestId('row-points-offer')
          .getByText('积分抵现：可用100积分，最多抵¥10.00')
          .waitFor();
        // Figures of the rows are shown as the server sends them.
        await dialog
          .getByTestId('row-balance')
          .getByText(/^¥50(\.00)?$/)
          .waitFor();
        await dialog.getByTestId('points-switch').click();
        await dialog.getByTestId('row-points').getByText('¥10.00(100积分)').waitFor();
        await waitForPredicate(
          page,
          () =>
            document.querySelector('[data-testid="confirm-due"]')?.textContent?.trim() === '20.00',
        );
      },
    });
    await page.locator('.arco-message', { hasText: '订单提交成功' }).waitFor();
    const order = orderRow(result.order_id);
    assert.equal(order.member_id, member.id);
    assert.equal(order.total_original_cents, 8000);
    assert.equal(order.integral_used, 100);
    assert.equal(order.integral_deduct_cents, 1000);
    assert.equal(order.balance_cents, 5000);
    assert.equal(order.pay_cents, 2000);
    assert.equal(order.payment_name, '扫码收款');
    // Earned: 20 on what was paid and 50 on the balance used.
    assert.equal(order.integral_earned, 70);
    assert.deepEqual(memberFigures(member.id), { balance: 0, points: 70 });
  });

  it('holds an order in one page and restores it in a second page', async () => {
    await product(2, '挂单洗剪吹', 58);
    const first = await open();
    await loginAs(first.page);
    await openQuickOrder(first.page, '服务');
    await addItem(first.page, '挂单洗剪吹');
    await amountDue(first.page, '58.00');

    const second = await open(first.context);
    await second.page.goto(`${server.base}/trade/quick-order`);
    await second.page.locator('.arco-card-header-title', { hasText: '项目消费' }).waitFor();

    await first.page.getByTestId('trade-footer-hold').click();
    await first.page.locator('.arco-message', { hasText: '已挂单，可在「取单」中恢复' }).waitFor();
    await amountDue(first.page, '0.00');

    // The second page sees the held order at once (storage event) and restores it.
    await second.page.locator('.arco-badge', { hasText: '1' }).waitFor();
    await second.page.getByTestId('open-held').click();
    const list = dialogTitled(second.page, '取单');
    const held = list.getByTestId('held-order');
    await held.getByText('已选 1 个项目').waitFor();
    await held.getByText('¥58.00').waitFor();
    await held.getByTestId('held-order-restore').click();
    await second.page.locator('.arco-message', { hasText: '已恢复挂单' }).waitFor();
    await amountDue(second.page, '58.00');
    assert.equal(
      await second.page.evaluate(() => localStorage.getItem('korva-trade-pending-orders')),
      '[]',
    );

    const result = await pay(second.page, { expectDue: '58.00' });
    const written = orderLines(result.order_id);
    assert.deepEqual(
      written.map((line) => [line.product_name, line.price_cents]),
      [['挂单洗剪吹', 5800]],
    );
    assert.equal(orderRow(result.order_id).pay_cents, 5800);
  });
});

describe('quick amount', () => {
  it('takes 12.5 from a member whose grade discounts quick amounts', async () => {
    const grade = await ok(
      admin.call('/api/store/member/grade/form', {
        name: '快捷八折',
        has_discount: 1,
        discount: '8',
        fast_consume_discount: 1,
        balance_only: 0,
        item_limit: 0,
        product_ids: [],
        remark: '',
      }),
    );
    const mobile = '13766660002';
    const saved = await ok(
      admin.call('/api/store/member/form', {
        name: '快捷会员',
        mobile,
        avatar: '',
        gender: '1',
        number: '',
        birthday: '',
        grade_id: grade.id,
        remark: '',
      }),
    );
    const before = memberFigures(saved.id);

    const { page } = await open();
    await loginAs(page);
    await page.goto(`${server.base}/trade/quick-amount`);
    await page.locator('.arco-card-header-title', { hasText: '快捷收款' }).waitFor();
    await page.getByTestId('member-bar-select').click();
    const picker = dialogTitled(page, '选择会员');
    await picker.getByTestId('member-select-search').locator('input').fill(mobile);
    await picker.getByTestId('member-select-search-button').click();
    await picker.waitFor({ state: 'hidden' });

    await page.getByTestId('quick-amount-input').fill('12.5');
    await page.getByTestId('line-price').getByText('¥12.50').waitFor();
    await amountDue(page, '10.00');

    const result = await pay(page, { expectDue: '10.00', method: '现金' });
    await page.locator('.arco-message', { hasText: '操作成功' }).waitFor();
    assert.equal(await page.getByTestId('quick-amount-input').inputValue(), '');

    const order = orderRow(result.order_id);
    assert.equal(order.type, 2);
    assert.equal(order.member_id, saved.id);
    assert.equal(order.total_original_cents, 1250);
    assert.equal(order.grade_discount_cents, 250);
    assert.equal(order.pay_cents, 1000);
    const after = memberFigures(saved.id);
    assert.equal(after.balance, before.balance);
    assert.equal(after.points, before.points + order.integral_earned);
  });
});
