// Browser tests of the member screens against a real korva-server on a fresh database:
// grades, the member list with its form and recycle bin, and the member import.
// Needs KORVA_SERVER_BIN (the server binary) and KORVA_WEB_DIST (a browser build to serve).
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';
import { fillTemplate, readZip } from './support/xlsx.mjs';

// Generous: CI runs this beside the other suites on two cores.
const UI_TIMEOUT = 30_000;

const MEMBER = { name: '端到端会员', mobile: '13655550001', number: 'E2E001' };
const OTHER = { name: '另一位会员', mobile: '13655550002', number: 'E2E002' };

let server;
let browser;
let session;

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
  session = await newPage(browser);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  const { page } = session;
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(ADMIN_MOBILE);
  await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
});

after(async () => {
  await session?.context.close().catch(() => undefined);
  await browser?.close();
  await server?.stop();
});

// Leaves a screenshot in e2e/artifacts/ when a test fails.
afterEach(async (t) => {
  if (t?.passed === false || process.env.KORVA_E2E_SCREENSHOTS) {
    const name = `member-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
    await session.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
    if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
  }
});

const field = (scope, testid) =>
  scope.locator(`[data-testid="${testid}"] input, input[data-testid="${testid}"]`).first();

const dialog = (page, title) =>
  page.locator('.arco-modal').filter({
    has: page.locator('.arco-modal-title').getByText(title, { exact: true }),
  });

const table = (page) => page.locator('[data-testid="member-table"]');
const row = (page, text) => table(page).locator('tbody tr', { hasText: text });
const names = async (page) =>
  (await table(page).locator('tbody tr td:nth-child(2)').allInnerTexts()).map((t) => t.trim());

async function confirmPopup(page, question) {
  const popup = page.locator('.arco-popconfirm', { hasText: question });
  await popup.getByRole('button', { name: '确认' }).click();
}

async function openMembers(page) {
  await page.goto(`${server.base}/member`);
  await page.locator('.arco-card-header-title', { hasText: '会员列表' }).waitFor();
  await table(page).locator('tbody').waitFor();
}

async function search(page, words) {
  await field(page, 'member-search').fill(words);
  await page.getByRole('button', { name: '查询' }).click();
}

async function saveMember(page, title, values) {
  const form = dialog(page, title);
  await form.waitFor();
  for (const [testid, value] of Object.entries(values)) await field(form, testid).fill(value);
  await form.getByRole('button', { name: '确定' }).click();
  await page.locator('.arco-message', { hasText: '操作成功' }).last().waitFor();
  await form.waitFor({ state: 'hidden' });
}

describe('members', () => {
  it('creates a grade with a discount in the grade dialog', async () => {
    const { page } = session;
    await openMembers(page);
    await page.getByRole('button', { name: '等级管理' }).click();
    const levels = dialog(page, '会员等级');
    await levels.waitFor();
    await levels.getByRole('button', { name: '新建' }).click();
    const form = dialog(page, '新增会员等级');
    await field(form, 'grade-form-name').fill('金卡');
    await form.locator('.arco-radio', { hasText: '享' }).click();
    await field(form, 'grade-form-discount').fill('8.5');
    await form.getByRole('button', { name: '确定' }).click();
    await page.locator('.arco-message', { hasText: '操作成功' }).last().waitFor();
    const gradeRow = levels.locator('tbody tr', { hasText: '金卡' });
    await gradeRow.waitFor();
    assert.match(await gradeRow.innerText(), /8\.5/);
    assert.match(await gradeRow.innerText(), /全部项目可用/);
    await levels.locator('.arco-modal-close-btn').click();
    await levels.waitFor({ state: 'hidden' });
  });

  it('creates members, with a grade, and finds one by its card number', async () => {
    const { page } = session;
    await openMembers(page);
    await page.getByRole('button', { name: '新建' }).click();
    const form = dialog(page, '新增会员');
    await form.waitFor();
    await form.locator('[data-testid="member-form-grade"]').click();
    await page.locator('.arco-select-option', { hasText: '金卡' }).click();
    await saveMember(page, '新增会员', {
      'member-form-name': MEMBER.name,
      'member-form-mobile': MEMBER.mobile,
      'member-form-number': MEMBER.number,
    });
    await row(page, MEMBER.name).waitFor();
    assert.match(await row(page, MEMBER.name).innerText(), /金卡/);

    await page.getByRole('button', { name: '新建' }).click();
    await saveMember(page, '新增会员', {
      'member-form-name': OTHER.name,
      'member-form-mobile': OTHER.mobile,
      'member-form-number': OTHER.number,
    });
    await row(page, OTHER.name).waitFor();

    await search(page, MEMBER.number);
    await waitForPredicate(
      page,
      () => document.querySelectorAll('[data-testid="member-table"] tbody tr').length === 1,
    );
    assert.deepEqual(await names(page), [MEMBER.name]);
    assert.match(await row(page, MEMBER.name).innerText(), new RegExp(MEMBER.mobile));
  });

  it('edits a member', async () => {
    const { page } = session;
    await openMembers(page);
    await search(page, MEMBER.number);
    await row(page, MEMBER.name).getByText('编辑', { exact: true }).click();
    const form = dialog(page, '编辑会员');
    await form.waitFor();
    assert.equal(await field(form, 'member-form-mobile').inputValue(), MEMBER.mobile);
    MEMBER.name = '改名会员';
    await saveMember(page, '编辑会员', {
      'member-form-name': MEMBER.name,
      'member-form-remark': '常客',
    });
    await row(page, MEMBER.name).waitFor();
  });

  it('deletes a member to the recycle bin and restores it', async () => {
    const { page } = session;
    await openMembers(page);
    await row(page, MEMBER.name).getByText('删除', { exact: true }).click();
    await confirmPopup(page, '确认删除?');
    await page.locator('.arco-message', { hasText: '操作成功' }).last().waitFor();
    await row(page, MEMBER.name).waitFor({ state: 'detached' });

    await field(page, 'member-search').fill('残留的搜索词');
    await page.getByRole('button', { name: '回收站' }).click();
    await page.locator('.arco-card-header-title', { hasText: '回收站 · 已删除会员' }).waitFor();
    await page.getByText('以下为已删除的会员。').waitFor();
    assert.equal(await field(page, 'member-search').inputValue(), '');
    await row(page, MEMBER.name).waitFor();
    await table(page).getByText('删除时间').waitFor();

    await row(page, MEMBER.name).getByText('恢复', { exact: true }).click();
    await confirmPopup(page, '确认恢复该会员?');
    await page.locator('.arco-message', { hasText: '会员已恢复' }).last().waitFor();
    await row(page, MEMBER.name).waitFor({ state: 'detached' });

    await page.getByRole('button', { name: '返回列表' }).click();
    await page.locator('.arco-card-header-title', { hasText: '会员列表' }).waitFor();
    await row(page, MEMBER.name).waitFor();
  });

  it('imports the filled-in template: 3 rows, 2 created, 1 skipped', async () => {
    const { page } = session;
    await page.goto(`${server.base}/setting?tab=data`);
    await page.locator('.arco-tabs-tab-active', { hasText: '会员导入' }).waitFor();

    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: '下载固定模板' }).click(),
    ]);
    await page.locator('.arco-message', { hasText: '模板已下载' }).waitFor();
    assert.equal(download.suggestedFilename(), '会员导入模板.xlsx');
    const template = await readFile(await download.path());
    assert.ok(readZip(template).some((entry) => entry.name === 'xl/workbook.xml'));

    const picker = page.locator('input[data-testid="member-import-file"]');
    await picker.setInputFiles({
      name: '会员.xls',
      mimeType: 'application/vnd.ms-excel',
      buffer: template,
    });
    await page
      .locator('.arco-message', { hasText: '仅支持 .xlsx 文件，请下载固定模板填写' })
      .waitFor();
    assert.equal(await page.locator('[data-testid="member-import-chosen"]').count(), 0);

    const filled = fillTemplate(template, [
      ['导入会员甲', '13755550011', '男', 'IMP001', '金卡', '1991-02-03', '50', '', ''],
      ['导入会员乙', '13755550012', '女', '', '', '', '', '', '批量导入'],
      ['重复会员', OTHER.mobile, '', '', '', '', '', '', ''],
    ]);
    await picker.setInputFiles({
      name: '会员导入.xlsx',
      mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      buffer: filled,
    });
    await page
      .locator('[data-testid="member-import-chosen"]', { hasText: '会员导入.xlsx' })
      .waitFor();
    await page.getByRole('button', { name: '开始导入' }).click();
    await page.locator('.arco-message', { hasText: '导入完成，成功 2 行' }).waitFor();
    const bar = page.locator('[data-testid="member-import-result"]');
    await bar.getByText('共 3 行，成功 2 行，跳过 1 行，失败 0 行。').waitFor();
    assert.match((await bar.getAttribute('class')) ?? '', /arco-alert-warning/);
    const lines = await bar.locator('[data-testid="member-import-failure"]').allInnerTexts();
    assert.equal(lines.length, 1);
    assert.match(lines[0], /^第 4 行：/);

    await openMembers(page);
    await search(page, 'IMP001');
    await row(page, '导入会员甲').waitFor();
    assert.match(await row(page, '导入会员甲').innerText(), /余额：¥50\.00/);
  });
});
