// Browser tests of the points settings screen ("会员积分") against a real korva-server.
// Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { apiAs } from './support/api.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, CASHIER_MOBILE, DEMO_PASSWORD, startServer } from './support/server.mjs';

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

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `marketing-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
  for (const session of sessions) {
    await session.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
    if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
  }
});

async function open() {
  const session = await newPage(browser);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  sessions.add(session);
  return session;
}

async function loginAs(page, mobile, password = DEMO_PASSWORD) {
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
}

const field = (page, testid) =>
  page.locator(`[data-testid="${testid}"] input, input[data-testid="${testid}"]`).first();

describe('points settings', () => {
  it('saves the rules, with cleared fields as 0 and 100, and shows the introduction', async () => {
    const { page } = await open();
    await loginAs(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/marketing/integral`);
    await page.getByText('积分获取规则').waitFor();

    await page.getByTestId('integral-enable').click();
    await field(page, 'integral-consume').fill('');
    await field(page, 'integral-apply_card').fill('5');
    await field(page, 'integral-cash_rate').fill('');
    await page.getByTestId('integral-save').click();
    await page.getByText('保存成功').waitFor();

    const admin = await apiAs(server.base, ADMIN_MOBILE);
    const saved = await admin.call('/api/store/setting/integral/detail');
    assert.equal(saved.code, 0, saved.msg);
    assert.equal(saved.data.is_enable, 1);
    assert.equal(saved.data.consume, 0);
    assert.equal(saved.data.apply_card, 5);
    assert.equal(saved.data.cash_rate, 100);

    // A reload shows what was stored.
    await page.reload();
    await page.getByText('积分获取规则').waitFor();
    await waitForPredicate(
      page,
      () =>
        document.querySelector('[data-testid="integral-apply_card"] input')?.value === '5' ||
        document.querySelector('input[data-testid="integral-apply_card"]')?.value === '5',
    );

    await page.getByTestId('integral-intro').click();
    const intro = page
      .locator('.arco-modal')
      .filter({ has: page.locator('.arco-modal-title', { hasText: '会员积分玩法介绍' }) });
    await intro.getByText('积分从哪来').waitFor();
    await intro.getByText('储值卡扣款积分').waitFor();
    await intro.getByText('三步跑通').waitFor();
  });

  it('is refused to a cashier without marketing:integral', async () => {
    const cashier = await apiAs(server.base, CASHIER_MOBILE);
    const refused = await cashier.call('/api/store/setting/integral/form', { consume: 3 });
    assert.equal(refused.code, 403);
    const read = await cashier.call('/api/store/setting/integral/detail');
    assert.equal(read.code, 0);
  });
});
