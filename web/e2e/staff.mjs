// Browser tests of the staff screen ("员工管理") and the commission settings tab ("业绩提成")
// against a real korva-server. Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs. The
// staff dialog of a trade line is tried on the counter (e2e/trade.mjs).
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
  const name = `staff-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  for (const session of sessions) {
    await session.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
    if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
  }
});

// ---- helpers ----------------------------------------------------------------------------

async function loginAs(page, mobile, password = DEMO_PASSWORD) {
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
}

const field = (scope, testid) =>
  scope.locator(`[data-testid="${testid}"] input, input[data-testid="${testid}"]`).first();

const sideMenu = (page) => page.locator('[data-testid="side-menu"]');

/** The open dialog whose title is `title`. */
const dialogTitled = (page, title) =>
  page
    .locator('.arco-modal')
    .filter({ has: page.locator('.arco-modal-title', { hasText: title }) });

/** A job, a staff member of it, an item and a 10 % rule for the job, made through the API. */
async function seedCommission(admin, suffix) {
  const job = await admin.call('/api/store/job/form', { name: `技师${suffix}` });
  assert.equal(job.code, 0, job.msg);
  const staff = await admin.call('/api/store/staff/form', {
    name: `小李${suffix}`,
    job_id: job.data.id,
  });
  assert.equal(staff.code, 0, staff.msg);
  const item = await admin.call('/api/store/product/form', {
    type: 2,
    name: `精剪${suffix}`,
    price: 80,
  });
  assert.equal(item.code, 0, item.msg);
  return { jobId: job.data.id, staffId: staff.data.id, itemId: item.data.id };
}

// ---- the staff screen -------------------------------------------------------------------

describe('staff screen', () => {
  it('creates a job and a staff member whose login shows only the allowed menu', async () => {
    const { page } = await open();
    await loginAs(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/staff`);
    await page.locator('.arco-card-header-title', { hasText: '员工管理' }).waitFor();

    // A job, from the job dialog.
    await page.getByTestId('staff-jobs').click();
    const jobs = dialogTitled(page, '管理岗位');
    await jobs.getByRole('button', { name: '创建' }).click();
    const jobForm = dialogTitled(page, '添加岗位');
    await jobForm.getByPlaceholder('请输入岗位名称').fill('美发师');
    await jobForm.getByRole('button', { name: '确定' }).click();
    await jobs.locator('tbody tr', { hasText: '美发师' }).waitFor();
    await jobs.locator('.arco-modal-close-btn').click();
    await jobs.waitFor({ state: 'hidden' });

    // A staff member with the members' keys.
    await page.getByRole('button', { name: '添加员工' }).click();
    const form = dialogTitled(page, '创建员工');
    await field(form, 'staff-form-name').fill('发型师阿杰');
    await field(form, 'staff-form-mobile').fill('13700000021');
    await form.getByTestId('staff-form-job').click();
    await page.locator('.arco-select-option', { hasText: '美发师' }).click();
    await field(form, 'staff-form-password').fill('stylist-1');
    await form.getByTestId('staff-form-permissions').click();
    const tree = page.locator('.arco-tree-select-popup');
    await tree.waitFor();
    // The starting key is there already; checking the module "会员" checks its keys.
    const memberModule = tree
      .locator('.arco-tree-node')
      .filter({ has: page.locator('.arco-tree-node-title', { hasText: /^会员$/ }) });
    await memberModule.locator('.arco-checkbox').click();
    await form.locator('.arco-form-item', { hasText: '姓名' }).first().click();
    await form.getByRole('button', { name: '确定' }).click();
    await page.getByText('操作成功').first().waitFor();
    const row = page.getByTestId('staff-table').locator('tbody tr', { hasText: '发型师阿杰' });
    await row.waitFor();
    assert.match(await row.innerText(), /13700000021[\s\S]*启用[\s\S]*美发师/);

    // The record holds the module's keys and the starting key, nothing else.
    const admin = await apiAs(server.base, ADMIN_MOBILE);
    const listed = await admin.call('/api/store/staff/list', { name: '发型师阿杰' });
    const keys = listed.data.list[0].permissions;
    assert.ok(keys.includes('member:list') && keys.includes('stats:my-performance'), keys.join());
    assert.ok(keys.every((key) => key.startsWith('member:') || key === 'stats:my-performance'));

    // Signed in, the staff member sees the members and its own performance, nothing guarded.
    const staff = await open();
    await loginAs(staff.page, '13700000021', 'stylist-1');
    const menu = sideMenu(staff.page);
    await menu.getByText('会员管理').waitFor();
    await menu.getByText('数据统计').click();
    await menu.getByText('我的业绩').waitFor();
    for (const title of ['员工管理', '门店设置', '收银台', '库存管理', '营销活动', '短信营销']) {
      assert.equal(await menu.getByText(title, { exact: true }).count(), 0, `${title} is hidden`);
    }
    await staff.page.goto(`${server.base}/staff`);
    await staff.page.getByText('not found').waitFor();
  });

  it('shows a staff member binding code and deletes after naming it', async () => {
    const admin = await apiAs(server.base, ADMIN_MOBILE);
    const made = await admin.call('/api/store/staff/form', { name: '临时工小赵' });
    assert.equal(made.code, 0, made.msg);
    const { page } = await open();
    await loginAs(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/staff`);
    const row = page.getByTestId('staff-table').locator('tbody tr', { hasText: '临时工小赵' });
    await row.getByText('二维码').click();
    const code = dialogTitled(page, '员工二维码');
    await code.getByText('员工扫码绑定公众号').waitFor();
    assert.match(await code.locator('img').getAttribute('src'), /^data:image\/png;base64,/);
    await code.locator('.arco-modal-close-btn').click();

    await row.getByText('删除').click();
    const confirm = page.locator('.arco-popconfirm');
    await confirm.getByText('确认删除临时工小赵 吗?').waitFor();
    await confirm.getByRole('button', { name: '确定' }).click();
    await page.getByText('操作成功').first().waitFor();
    await row.waitFor({ state: 'detached' });
  });
});

// ---- the commission settings tab -----------------------------------------------------------

describe('commission settings', () => {
  it('sets a rule for an item and shows it configured', async () => {
    const admin = await apiAs(server.base, ADMIN_MOBILE);
    const seeded = await seedCommission(admin, '甲');
    const { page } = await open();
    await loginAs(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/setting?tab=commission`);
    const tab = page.getByTestId('commission-tab');
    await tab.locator('.arco-tabs-tab', { hasText: '服务项目' }).click();
    const row = tab.getByTestId('commission-objects').locator('tbody tr', { hasText: '精剪甲' });
    await row.getByText('未配置').waitFor();

    await tab.getByTestId('appoint-switch').click();
    await page.getByText('已启用指定奖励').waitFor();

    await row.getByText('配置', { exact: true }).click();
    const dialog = dialogTitled(page, '配置精剪甲岗位提成');
    const jobRow = dialog.locator('tbody tr', { hasText: '技师甲' });
    await jobRow.waitFor();
    await dialog.getByText('指定奖励：开单时勾选“指定”的员工').waitFor();
    await field(jobRow, 'commission-rate').fill('10');
    await field(jobRow, 'commission-appoint-value').fill('2');
    await field(jobRow, 'commission-appoint-value').blur();
    await dialog.getByRole('button', { name: '确定' }).click();
    await page.getByText('保存成功').waitFor();
    await row.getByText('已配置').waitFor();

    const saved = await admin.call('/api/store/commission/detail', {
      configurable_type: 2,
      configurable_id: seeded.itemId,
    });
    const rule = saved.data.configs.find((config) => config.job_id === seeded.jobId);
    assert.equal(rule.type, 2);
    assert.equal(rule.rate, 10);
    assert.equal(rule.appoint_value, 2);
  });
});
