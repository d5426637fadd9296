// Browser tests of the card catalogue ("卡项设置") and the card form against a real
// korva-server. Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs } from './support/api.mjs';
import { launchBrowser, newPage } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

const UI_TIMEOUT = 30_000;

let server;
let browser;
const sessions = new Set();

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
});

after(async () => {
  for (const session of sessions) await session.context.close().catch(() => undefined);
  await browser?.close();
  await server?.stop();
});

async function open() {
  const session = await newPage(browser);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  sessions.add(session);
  return session;
}

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `card-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  for (const session of sessions) {
    await session.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
    if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
  }
});

// ---- helpers ----------------------------------------------------------------------------

async function loginAs(page, mobile) {
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
}

const field = (scope, testid) =>
  scope.locator(`[data-testid="${testid}"] input, input[data-testid="${testid}"]`).first();

const cardForm = (page) =>
  page.locator('.arco-modal').filter({ has: page.getByTestId('card-form-name') });

const tableRow = (page, text) =>
  page.locator('[data-testid="card-table"] tbody tr', { hasText: text });

/** Ticks `names` in the item picker and confirms. */
async function pickItems(page, names) {
  const form = cardForm(page);
  await form.getByTestId('card-form-pick').click();
  const picker = page
    .locator('.arco-modal')
    .filter({ has: page.getByTestId('product-select-table') });
  for (const name of names) {
    await picker.locator('tbody tr', { hasText: name }).click();
  }
  await picker.getByRole('button', { name: '确定' }).click();
  await picker.waitFor({ state: 'hidden' });
  for (const name of names) await form.locator('tbody tr', { hasText: name }).waitFor();
}

async function startCard(page, typeName, name, price) {
  await page.getByTestId('card-add').click();
  const form = cardForm(page);
  await form.getByText('新增卡项').waitFor();
  await form.locator('.card-form-type', { hasText: typeName }).click();
  await field(form, 'card-form-name').fill(name);
  await field(form, 'card-form-price').fill(price);
  return form;
}

async function saveCard(page) {
  const form = cardForm(page);
  await form.getByRole('button', { name: '确定' }).click();
  await page.getByText('操作成功').last().waitFor();
  await form.waitFor({ state: 'hidden' });
}

// ---- the catalogue ----------------------------------------------------------------------

describe('card catalogue', () => {
  let page;
  let call;

  before(async () => {
    ({ page } = await open());
    ({ call } = await apiAs(server.base, ADMIN_MOBILE));
    for (const name of ['端到端洗车', '端到端打蜡']) {
      const made = await call('/api/store/product/form', { type: 2, name, price: 30 });
      assert.equal(made.code, 0, made.msg);
    }
    const grade = await call('/api/store/member/grade/form', { name: '端到端金卡' });
    assert.equal(grade.code, 0, grade.msg);
    await loginAs(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/member-card`);
    await page.getByText('卡项设置').first().waitFor();
  });

  const saved = async (name) => {
    const list = await call('/api/store/card/list', { page: 1, pageSize: 100, type: 0 });
    assert.equal(list.code, 0, list.msg);
    return list.data.list.find((card) => card.name === name);
  };

  it('creates a count card with items from the picker', async () => {
    const form = await startCard(page, '次卡', '端到端十次卡', '199');
    await form.getByRole('button', { name: '确定' }).click();
    await form.getByText('请选择卡项内容').waitFor();
    await pickItems(page, ['端到端洗车', '端到端打蜡']);
    const numbers = form.locator('[data-testid="card-form-item-number"] input');
    await numbers.nth(0).fill('10');
    await numbers.nth(1).fill('2');
    await saveCard(page);
    const row = tableRow(page, '端到端十次卡');
    await row.waitFor();
    const text = await row.innerText();
    assert.match(text, /端到端洗车 x 10 ；端到端打蜡 x 2/);
    assert.match(text, /永久有效/);
    assert.match(text, /¥199\.00/);
    const card = await saved('端到端十次卡');
    assert.deepEqual(
      card.products.map((item) => [item.name, item.number]),
      [
        ['端到端洗车', 10],
        ['端到端打蜡', 2],
      ],
    );
  });

  it('creates an all-purpose card with its total and uses per consumption', async () => {
    const form = await startCard(page, '通卡', '端到端通卡', '300');
    await field(form, 'card-form-products-count').fill('20');
    await pickItems(page, ['端到端洗车', '端到端打蜡']);
    await form.locator('[data-testid="card-form-item-per-use"] input').nth(1).fill('3');
    // Typing the days chooses the day-based validity.
    await field(form, 'card-form-valid-days').fill('365');
    await saveCard(page);
    const row = tableRow(page, '端到端通卡');
    await row.waitFor();
    assert.match(await row.innerText(), /开卡后365天/);
    const card = await saved('端到端通卡');
    assert.equal(card.products_count, 20);
    assert.deepEqual(
      card.products.map((item) => item.number),
      [1, 3],
    );
  });

  it('creates a stored-value card with a grade and no bonus', async () => {
    const form = await startCard(page, '储值卡', '端到端储值卡', '1000');
    assert.equal(await form.getByTestId('card-form-pick').count(), 0);
    await field(form, 'card-form-charge').fill('1000');
    await form.getByTestId('card-form-grade').click();
    await page.locator('.arco-select-option', { hasText: '端到端金卡' }).click();
    await saveCard(page);
    const row = tableRow(page, '端到端储值卡');
    await row.waitFor();
    assert.match(await row.innerText(), /1000 元/);
    const card = await saved('端到端储值卡');
    assert.equal(card.gift_money, 0);
    assert.equal(card.total_money, 1000);
    assert.ok(card.grade_id > 0);
  });

  it('creates a duration card with an unlimited and a counted item', async () => {
    const form = await startCard(page, '时长卡', '端到端月卡', '99');
    assert.equal(await form.getByText('永久有效').count(), 0);
    await pickItems(page, ['端到端洗车', '端到端打蜡']);
    await form.getByTestId('card-form-item-unlimited').first().click();
    await form.locator('[data-testid="card-form-item-number"] input').first().fill('5');
    await form.getByRole('button', { name: '确定' }).click();
    await form.getByText('请输入有效天数').waitFor();
    await field(form, 'card-form-valid-days').fill('30');
    await saveCard(page);
    const row = tableRow(page, '端到端月卡');
    await row.waitFor();
    assert.match(await row.innerText(), /端到端洗车 x 不限次数 ；端到端打蜡 x 5次/);
    const card = await saved('端到端月卡');
    assert.equal(card.valid_type, 2);
    assert.deepEqual(
      card.products.map((item) => [item.number_type, item.number]),
      [
        [2, 0],
        [1, 5],
      ],
    );
  });

  it('lists each type under its tab', async () => {
    await page.locator('.arco-tabs-tab', { hasText: '储值卡' }).click();
    await tableRow(page, '端到端储值卡').waitFor();
    await tableRow(page, '端到端十次卡').waitFor({ state: 'detached' });
    await page.locator('.arco-tabs-tab', { hasText: '全部' }).click();
    await tableRow(page, '端到端十次卡').waitFor();
  });

  it('shows a card read-only in "详情"', async () => {
    await tableRow(page, '端到端月卡').getByText('详情').click();
    const form = cardForm(page);
    await form.getByText('卡项详情').waitFor();
    assert.equal(await field(form, 'card-form-name').inputValue(), '端到端月卡');
    assert.equal(await field(form, 'card-form-name').isDisabled(), true);
    assert.equal(await field(form, 'card-form-valid-days').inputValue(), '30');
    assert.equal(await form.getByTestId('card-form-pick').count(), 0);
    assert.equal(await form.getByTestId('card-form-item-remove').count(), 0);
    assert.equal(await form.getByRole('button', { name: '取消' }).count(), 0);
    await form.getByRole('button', { name: '关闭' }).click();
    await form.waitFor({ state: 'hidden' });
    assert.equal((await saved('端到端月卡')).name, '端到端月卡');
  });

  it('deletes a card after confirming', async () => {
    await tableRow(page, '端到端通卡').getByText('删除').click();
    await page.getByText('确认删除?').waitFor();
    await page.locator('.arco-popconfirm').getByRole('button', { name: '确定' }).click();
    await page.getByText('操作成功').last().waitFor();
    await tableRow(page, '端到端通卡').waitFor({ state: 'detached' });
    assert.equal(await saved('端到端通卡'), undefined);
  });
});
