// Browser tests of the card counter ("充值办卡", "扣卡结账") and the points exchange dialog
// ("积分兑换") against a real korva-server on a fresh database with the demo store: cards sold
// to a member made from a typed mobile, a top-up, card uses, a sale from the stored balance
// and an exchange, each read back in the database the server wrote (with the sqlite3 command,
// KORVA_SQLITE3 or from PATH). Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs, ok } from './support/api.mjs';
import { sqlRows } from './support/database.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

const UI_TIMEOUT = 30_000;
const MOBILE = '13955550001';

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
  if (!session || (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS)) return;
  const name = `card-deal-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  await session.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
  if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
});

// ---- helpers ----------------------------------------------------------------------------

const sql = (query) => sqlRows(server.dataDir, query);

/** The member's figures as their ledgers hold them, each checked against its movements. */
function memberState() {
  const [row] = sql(
    `SELECT id, balance_cents, integral, grade_id FROM members WHERE mobile = '${MOBILE}'`,
  );
  assert.ok(row, 'the member exists');
  const [balance] = sql(
    `SELECT COALESCE(SUM(amount_cents), 0) AS sum FROM member_balance_movements WHERE member_id = ${row.id}`,
  );
  const [points] = sql(
    `SELECT COALESCE(SUM(amount), 0) AS sum FROM member_points_movements WHERE member_id = ${row.id}`,
  );
  assert.equal(balance.sum, row.balance_cents, 'the balance ledger sums to the balance');
  assert.equal(points.sum, row.integral, 'the points ledger sums to the points');
  const cards = sql(
    `SELECT c.name, c.type, i.name AS item, i.current_number AS left_uses FROM member_cards c ` +
      `LEFT JOIN member_card_items i ON i.member_card_id = c.id WHERE c.member_id = ${row.id} ` +
      `ORDER BY c.id, i.id`,
  );
  const [drift] = sql(
    `SELECT COUNT(*) AS n FROM member_card_items i WHERE i.number_type = 1 AND i.current_number <> ` +
      `(SELECT COALESCE(SUM(amount), 0) FROM member_card_movements m WHERE m.member_card_item_id = i.id)`,
  );
  assert.equal(drift.n, 0, 'every card count sums its movements');
  return {
    id: row.id,
    balance: row.balance_cents,
    points: row.integral,
    grade: row.grade_id,
    cards: cards.map((c) => [c.name, c.type, c.item, c.left_uses]),
  };
}

const dialogTitled = (page, title) =>
  page
    .locator('.arco-modal')
    .filter({ has: page.locator('.arco-modal-title', { hasText: new RegExp(`^${title}$`) }) });

async function amountDue(page, amount) {
  await waitForPredicate(
    page,
    (text) =>
      document.querySelector('[data-testid="trade-footer-amount"]')?.textContent?.trim() === text,
    `¥ ${amount}`,
  );
}

async function setField(locator, value) {
  await locator.click();
  await locator.fill(String(value));
  await locator.press('Tab');
}

async function pickMember(page) {
  await page.getByTestId('member-bar-select').click();
  const picker = dialogTitled(page, '选择会员');
  await picker.getByTestId('member-select-search').locator('input').fill(MOBILE);
  await picker.getByTestId('member-select-search').locator('input').press('Enter');
  await picker.waitFor({ state: 'hidden' });
}

/** "开单并收款", then OK in "确认收款"; answers the written deal's result. */
async function pay(page, path, { expectDue, method } = {}) {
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
  const written = page.waitForResponse(
    (answer) =>
      new URL(answer.url()).pathname === path &&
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

const orderType = (id) => sql(`SELECT type FROM orders WHERE id = ${Number(id)}`)[0].type;

// ---- the tests (one story, in order) ----------------------------------------------------

describe('cards at the counter', () => {
  let towel;
  let speaker;

  before(async () => {
    const wash = (
      await ok(admin.call('/api/store/product/form', { type: 2, name: '洗车', price: 30 }))
    ).id;
    const wax = (
      await ok(admin.call('/api/store/product/form', { type: 2, name: '打蜡', price: 80 }))
    ).id;
    const gold = (
      await ok(
        admin.call('/api/store/member/grade/form', { name: '金卡', has_discount: 1, discount: 9 }),
      )
    ).id;
    await ok(
      admin.call('/api/store/card/form', {
        type: 1,
        name: '洗车次卡',
        price: 100,
        products: [
          { product_id: wash, number: 2 },
          { product_id: wax, number: 1 },
        ],
      }),
    );
    await ok(
      admin.call('/api/store/card/form', {
        type: 3,
        name: '金卡储值',
        price: 1000,
        charge_money: 1000,
        gift_money: '88.8',
        grade_id: gold,
      }),
    );
    towel = (
      await ok(
        admin.call('/api/store/product/form', {
          type: 1,
          name: '毛巾',
          price: 20,
          stock: 10,
          integral_switch: 1,
          integral: 30,
        }),
      )
    ).id;
    speaker = (
      await ok(
        admin.call('/api/store/product/form', {
          type: 1,
          name: '音箱',
          price: 500,
          stock: 2,
          integral_switch: 1,
          integral: 100000,
        }),
      )
    ).id;
    // 1 point for every 10 yuan of cards and top-ups; 1 per yuan paid or taken from the balance.
    await ok(
      admin.call('/api/store/setting/integral/form', {
        is_enable: 1,
        apply_card: 10,
        consume: 1,
        deduct_card: 1,
        wemall: 0,
        cash_enable: 0,
        cash_rate: 100,
      }),
    );
    session = await newPage(browser);
    session.page.setDefaultTimeout(UI_TIMEOUT);
    const { page } = session;
    await page.goto(`${server.base}/login`);
    await page.getByPlaceholder('请输入手机号').fill(ADMIN_MOBILE);
    await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
    await page.getByRole('button', { name: '登录', exact: true }).click();
    await page.waitForURL((url) => url.pathname !== '/login');
  });

  it('sells a count card and a stored-value card to a member made from a typed mobile', async () => {
    const { page } = session;
    await page.goto(`${server.base}/trade/apply-card`);
    await page.locator('.arco-card-header-title', { hasText: '充值办卡' }).waitFor();
    await page.getByTestId('card-tile').filter({ hasText: '洗车次卡' }).click();

    // No member yet: the confirmation asks for one and opens the picker, nothing is sent.
    await page.getByTestId('trade-footer-pay').click();
    await page.locator('.arco-message', { hasText: '请选择会员' }).last().waitFor();
    const picker = dialogTitled(page, '选择会员');
    await picker.waitFor();
    await picker.locator('.arco-modal-close-btn').click();
    await picker.waitFor({ state: 'hidden' });

    await setField(page.getByTestId('member-bar-name').locator('input'), '新客');
    await setField(page.getByTestId('member-bar-mobile').locator('input'), MOBILE);
    const sold = await pay(page, '/api/store/deal/applyCard', {
      expectDue: '100.00',
      method: '现金',
    });
    await page.locator('.arco-message', { hasText: '会员卡办理成功' }).last().waitFor();
    assert.equal(orderType(sold.order_id), 3);
    let state = memberState();
    assert.deepEqual(state.cards, [
      ['洗车次卡', 1, '洗车', 2],
      ['洗车次卡', 1, '打蜡', 1],
    ]);
    assert.equal(state.points, 10);

    // The same mobile again finds the member; the stored-value card credits amount and bonus.
    await setField(page.getByTestId('member-bar-mobile').locator('input'), MOBILE);
    await page.getByTestId('card-tile').filter({ hasText: '金卡储值' }).click();
    await amountDue(page, '1000.00');
    await pay(page, '/api/store/deal/applyCard', { expectDue: '1000.00', method: '现金' });
    await page.locator('.arco-message', { hasText: '会员卡办理成功' }).last().waitFor();
    state = memberState();
    assert.equal(state.balance, 108880);
    assert.ok(state.grade, 'the card gave its grade');
    assert.equal(state.points, 110);
    assert.equal(state.cards.length, 3);
  });

  it('tops up 1000 for 900 received', async () => {
    const { page } = session;
    await page.getByTestId('apply-mode').getByText('充值', { exact: true }).click();
    await pickMember(page);
    await setField(page.getByTestId('amount-credit').locator('input'), 1000);
    await setField(page.getByTestId('amount-received').locator('input'), 900);
    await amountDue(page, '900.00');
    await page.getByTestId('line-price').getByText('¥900.00').waitFor();
    await pay(page, '/api/store/deal/applyCard', { expectDue: '900.00', method: '现金' });
    await page.locator('.arco-message', { hasText: '会员卡办理成功' }).last().waitFor();
    const state = memberState();
    assert.equal(state.balance, 208880);
    assert.equal(state.points, 200);
  });

  it('uses two uses of the count card, then refuses a third in the screen', async () => {
    const { page } = session;
    await page.goto(`${server.base}/trade/use-card`);
    await page.locator('.arco-card-header-title', { hasText: '扣卡结账' }).waitFor();
    await pickMember(page);
    const choice = dialogTitled(page, '选择会员卡');
    await choice.waitFor();
    await choice.getByText('余额：¥2088.80').waitFor();
    const countRow = choice.locator('tbody tr', { hasText: '洗车次卡' });
    await countRow.getByText('洗车 x 2 次, 打蜡 x 1 次').waitFor();
    await countRow.getByTestId('card-use').click();
    await choice.waitFor({ state: 'hidden' });
    await page.getByTestId('card-item').filter({ hasText: '洗车' }).getByText('余次：2').waitFor();
    await page.getByTestId('card-item').filter({ hasText: '洗车' }).click();
    await setField(page.getByTestId('line-number').locator('input'), 5); // bounded at 2
    await waitForPredicate(
      page,
      () => document.querySelector('[data-testid="line-number"] input')?.value === '2',
    );
    await amountDue(page, '0.00');
    const used = await pay(page, '/api/store/deal/useCard', { expectDue: '0.00' });
    await page.locator('.arco-message', { hasText: '扣卡成功' }).last().waitFor();
    assert.equal(orderType(used.order_id), 6);
    assert.deepEqual(memberState().cards.slice(0, 2), [
      ['洗车次卡', 1, '洗车', 0],
      ['洗车次卡', 1, '打蜡', 1],
    ]);

    await pickMember(page);
    await choice.locator('tbody tr', { hasText: '洗车次卡' }).getByTestId('card-use').click();
    const washed = page.getByTestId('card-item').filter({ hasText: '洗车' });
    await washed.getByText('已用尽').waitFor();
    await washed.click();
    await page.locator('.arco-message', { hasText: '该项目余次不足' }).last().waitFor();
    assert.match(
      await page.locator('[data-testid="trade-lines"] tbody').innerText(),
      /请选择会员和会员卡/,
    );
  });

  it('pays a sale from the stored balance', async () => {
    const { page } = session;
    await page.getByTestId('switch-card').click();
    const choice = dialogTitled(page, '选择会员卡');
    await choice.locator('tbody tr', { hasText: '储值卡' }).first().getByTestId('card-use').click();
    await page.getByTestId('item-kind').getByText('服务', { exact: true }).click();
    await page.getByTestId('item-card').filter({ hasText: '打蜡' }).click();
    // 80.00 at the grade's 9 折 is 72.00, all taken from the balance.
    await amountDue(page, '0.00');
    const sale = await pay(page, '/api/store/deal/normal', { expectDue: '0.00' });
    await page.locator('.arco-message', { hasText: '扣卡成功' }).last().waitFor();
    assert.equal(orderType(sale.order_id), 1);
    const state = memberState();
    assert.equal(state.balance, 208880 - 7200);
    assert.equal(state.points, 200 + 72);
  });

  it('exchanges points for a product from the member list', async () => {
    const { page } = session;
    await page.goto(`${server.base}/member`);
    const row = page.locator('tbody tr', { hasText: MOBILE });
    await row.getByTestId('member-exchange').click();
    const dialog = dialogTitled(page, '积分兑换');
    await dialog.getByTestId('exchange-points').getByText('当前积分：272').waitFor();

    // Too few points for the speaker: refused in the screen, nothing sent.
    let sent = 0;
    page.on('request', (request) => {
      if (request.url().includes('/deal/exchangeIntegral')) sent += 1;
    });
    await dialog
      .getByTestId('exchange-item')
      .filter({ hasText: '音箱' })
      .getByTestId('exchange-choose')
      .click();
    const confirm = dialogTitled(page, '确认兑换');
    await confirm.getByTestId('exchange-submit').click();
    await page.locator('.arco-message', { hasText: '积分不足' }).last().waitFor();
    assert.equal(sent, 0);
    await confirm.locator('.arco-modal-close-btn').click();
    await confirm.waitFor({ state: 'hidden' });

    await dialog
      .getByTestId('exchange-item')
      .filter({ hasText: '毛巾' })
      .getByTestId('exchange-choose')
      .click();
    await setField(confirm.getByTestId('exchange-quantity').locator('input'), 3);
    await confirm.getByTestId('exchange-required').getByText('所需积分：90').waitFor();
    await confirm.getByTestId('exchange-after').getByText('兑换后积分：182').waitFor();
    await confirm.getByTestId('exchange-submit').click();
    await page.locator('.arco-message', { hasText: '兑换成功' }).last().waitFor();
    await dialog.getByTestId('exchange-points').getByText('当前积分：182').waitFor();
    assert.equal(sent, 1);

    const state = memberState();
    assert.equal(state.points, 182);
    const [stock] = sql(`SELECT stock FROM products WHERE id = ${Number(towel)}`);
    assert.equal(stock.stock, 7);
    const [untouched] = sql(`SELECT stock FROM products WHERE id = ${Number(speaker)}`);
    assert.equal(untouched.stock, 2);
    const [moved] = sql(
      `SELECT COUNT(*) AS n FROM stock_documents WHERE sub_type = 'point_exchange'`,
    );
    assert.equal(moved.n, 1);
    const [order] = sql(`SELECT type, integral_used FROM orders WHERE type = 7`);
    assert.deepEqual(order, { type: 7, integral_used: 90 });
  });
});
