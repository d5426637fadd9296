// Browser end-to-end tests of the interface against a real korva-server on a fresh database.
// Needs KORVA_SERVER_BIN (the server binary) and KORVA_WEB_DIST (a browser build to serve).
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import {
  ADMIN_MOBILE,
  CAPTCHA_ANSWER,
  CASHIER_MOBILE,
  DEMO_PASSWORD,
  startServer,
} from './support/server.mjs';

// Generous: CI runs this beside the other suites on two cores.
const UI_TIMEOUT = 30_000;
const REGISTERED_MOBILE = '13912345678';
const REGISTERED_PASSWORD = 'shop-pass-1';

let server;
let browser;

before(async () => {
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const openPages = new Set();

async function open(size) {
  const session = await newPage(browser, size);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  openPages.add(session);
  return session;
}

// Leaves a screenshot of every page a failed test had open in e2e/artifacts/.
afterEach(async (t) => {
  const failed = t?.passed === false;
  for (const session of openPages) {
    if (failed || process.env.KORVA_E2E_SCREENSHOTS) {
      const name = String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_');
      await session.page.screenshot({ path: `e2e/artifacts/${name}.png` }).catch(() => undefined);
      const formError = await session.page
        .locator('[data-testid="form-error"]')
        .first()
        .innerText({ timeout: 500 })
        .catch(() => '');
      if (formError) console.error(`form error line: ${formError}`);
      if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
    }
    await session.context.close().catch(() => undefined);
  }
  openPages.clear();
});

const pathAndQuery = (page) => {
  const url = new URL(page.url());
  return url.pathname + url.search;
};

async function waitForPath(page, expected) {
  await page.waitForURL((url) => url.pathname + url.search === expected, { timeout: UI_TIMEOUT });
}

async function login(page, mobile, password = DEMO_PASSWORD) {
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
}

async function loginFresh(page, mobile) {
  await page.goto(`${server.base}/login`);
  await login(page, mobile);
  await page.waitForURL((url) => url.pathname !== '/login');
}

async function waitForCode(page, mobile) {
  for (let i = 0; i < 100; i += 1) {
    const code = server.lastCode(mobile);
    if (code) return code;
    await page.waitForTimeout(100);
  }
  throw new Error(`no text-message code reached the outbox for ${mobile}`);
}

const tab = (page, title) => page.locator('.arco-tabs-tab', { hasText: title }).first();

const sideMenu = (page) => page.locator('[data-testid="side-menu"]');

describe('session', () => {
  it('registers a store with the picture captcha and a text-message code', async () => {
    const { context, page } = await open();
    const mobile = REGISTERED_MOBILE;
    await page.goto(`${server.base}/login`);
    await page.getByRole('button', { name: '注册账号' }).click();
    await page.getByPlaceholder('请输入门店名称').fill('端到端测试店');

    // Store type: walk down the first branch of the cascader until a leaf is chosen.
    await page.getByPlaceholder('请选择行业').click();
    const popup = page.locator('.arco-cascader-panel');
    await popup.locator('.arco-cascader-option').first().waitFor();
    for (let depth = 0; depth < 4 && (await popup.isVisible()); depth += 1) {
      await popup
        .locator('.arco-cascader-panel-column')
        .nth(depth)
        .locator('.arco-cascader-option')
        .first()
        .click();
      await page.waitForTimeout(300);
    }
    await waitForPredicate(page, () =>
      document.querySelector('.arco-select-view-value')?.textContent?.trim(),
    );

    await page.getByPlaceholder('请输入手机号').fill(mobile);
    await page.getByRole('button', { name: '获取验证码' }).click();
    const captchaDialog = page.locator('.arco-modal').filter({ hasText: '图片验证码' });
    await captchaDialog.getByPlaceholder('请输入图片验证码').fill(CAPTCHA_ANSWER);
    await captchaDialog.getByRole('button', { name: '确定' }).click();
    await page.getByRole('button', { name: /^\d+s$/ }).waitFor();

    const code = await waitForCode(page, mobile);
    await page.getByPlaceholder('请输入短信验证码').fill(code);
    await page.getByPlaceholder('请输入登录密码').fill(REGISTERED_PASSWORD);
    await page.getByRole('button', { name: '注册', exact: true }).click();

    await waitForPath(page, '/dashboard');
    await page.getByText('功能暂未开放').waitFor();
    await page
      .locator('[data-testid="store-name"], [data-testid="store-switcher"]')
      .getByText('端到端测试店')
      .waitFor();
    await context.close();
  });

  it('logs out to the login screen, remembering the page', async () => {
    const { context, page } = await open();
    await loginFresh(page, ADMIN_MOBILE);
    await page.locator('[data-testid="avatar-menu"]').click();
    await page.getByText('退出登录').click();
    await page.getByText('登出成功').waitFor();
    await page.waitForURL((url) => url.pathname === '/login');
    assert.equal(new URL(page.url()).searchParams.get('redirect'), 'Dashboard');
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
    await context.close();
  });

  it('logs in to the redirect route and keeps the other query parameters', async () => {
    const { context, page } = await open();
    await page.goto(`${server.base}/setting?tab=store&from=e2e`);
    await waitForPath(page, '/login?redirect=Setting&tab=store&from=e2e');
    await login(page, ADMIN_MOBILE);
    await waitForPath(page, '/setting?tab=store&from=e2e');
    await page.getByText('欢迎使用').waitFor();
    await tab(page, '店铺信息').waitFor();
    await page.getByText('基础信息').waitFor();
    await context.close();
  });

  it('shows the session-expired dialog when the server has revoked the token', async () => {
    const { context, page } = await open();
    // Let the top bar's own requests finish first (its store switcher and contact button ask
    // once they mount, after the page went quiet), so that only the next one meets the revoked
    // token.
    const topBarAnswers = ['/api/store/account/brand-stores', '/api/store/contact'].map((path) =>
      page.waitForResponse((answer) => new URL(answer.url()).pathname === path),
    );
    await loginFresh(page, ADMIN_MOBILE);
    await Promise.all(topBarAnswers);
    const token = await page.evaluate(() => localStorage.getItem('token'));
    assert.ok(token);
    const revoked = await fetch(`${server.base}/api/store/auth/logout`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: '{}',
    });
    assert.equal((await revoked.json()).code, 0);

    await sideMenu(page).getByText('门店设置').click();
    const dialog = page.locator('.arco-modal').filter({ hasText: '登录状态失效' });
    await dialog.getByText('您已被登出，可以取消继续留在该页面，或者重新登录').waitFor();
    await dialog.getByRole('button', { name: '重新登录' }).click();
    await page.waitForURL((url) => url.pathname === '/login');
    assert.equal(new URL(page.url()).searchParams.get('redirect'), 'Setting');
    assert.equal(await page.evaluate(() => localStorage.getItem('token')), null);
    await context.close();
  });
});

describe('permissions and layout', () => {
  it('shows a limited cashier only the menu items and routes it may open', async () => {
    const { context, page } = await open();
    await loginFresh(page, CASHIER_MOBILE);
    const menu = sideMenu(page);
    await menu.getByText('收银台').waitFor();
    for (const title of ['首页', '收银台', '会员管理', '订单管理']) {
      assert.equal(await menu.getByText(title, { exact: true }).count(), 1, `${title} is listed`);
    }
    for (const title of ['门店设置', '库存管理', '营销活动', '员工管理', '短信营销']) {
      assert.equal(await menu.getByText(title, { exact: true }).count(), 0, `${title} is hidden`);
    }
    for (const path of ['/setting', '/stock/query', '/marketing/coupon']) {
      await page.goto(`${server.base}${path}`);
      await page.getByText('not found').waitFor();
      assert.equal(new URL(page.url()).pathname, path);
    }
    await page.goto(`${server.base}/member`);
    await page.locator('.arco-card-header-title', { hasText: '会员列表' }).waitFor();
    await context.close();
  });

  it('lets the brand administrator switch store, reloading the page', async () => {
    const { context, page } = await open();
    await loginFresh(page, ADMIN_MOBILE);
    const switcher = page.locator('[data-testid="store-switcher"]');
    await switcher.waitFor();
    const before = (await switcher.innerText()).trim();
    await page.evaluate(() => {
      window.__beforeSwitch = true;
    });
    await switcher.click();
    const other = page.locator('.arco-dropdown-option').filter({ hasNotText: before }).first();
    const target = (await other.innerText()).trim();
    await other.click();
    await waitForPredicate(page, () => window.__beforeSwitch === undefined);
    await page.locator('[data-testid="store-switcher"]').getByText(target).waitFor();
    assert.notEqual(target, before);
    await context.close();
  });

  it('shows the menu in a drawer in a 900-pixel window', async () => {
    const { context, page } = await open({ width: 900, height: 800 });
    await loginFresh(page, ADMIN_MOBILE);
    await page.locator('[data-testid="drawer-toggle"]').waitFor();
    assert.equal(await sideMenu(page).count(), 0, 'no side menu below 992 px');
    await page.locator('[data-testid="drawer-toggle"]').click();
    const drawer = page.locator('.arco-drawer');
    await drawer.getByText('门店设置').click();
    await waitForPath(page, '/setting');
    await drawer.waitFor({ state: 'hidden' });

    await page.setViewportSize({ width: 1300, height: 800 });
    await sideMenu(page).waitFor();
    assert.equal(await page.locator('[data-testid="drawer-toggle"]').count(), 0);
    await context.close();
  });
});

describe('store settings', () => {
  it('saves the basic store information', async () => {
    const { context, page } = await open();
    await loginFresh(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/setting`);
    await waitForPath(page, '/setting');
    const name = page.locator(
      '[data-testid="store-form-name"] input, input[data-testid="store-form-name"]',
    );
    await name.waitFor();
    await waitForPredicate(
      page,
      () =>
        document.querySelector(
          '[data-testid="store-form-name"] input, input[data-testid="store-form-name"]',
        )?.value,
    );
    const mobile = page.locator(
      '[data-testid="store-form-mobile"] input, input[data-testid="store-form-mobile"]',
    );
    await mobile.fill('');
    await mobile.pressSequentially('139-1234 5678ab99');
    assert.equal(await mobile.inputValue(), '13912345678');
    await name.fill('柯沃演示主店');
    await page.getByRole('button', { name: '保存' }).click();
    await page.getByText('操作成功').waitFor();

    await tab(page, '打印设置').click();
    await waitForPath(page, '/setting?tab=printer');
    await page.goto(`${server.base}/setting?tab=branch`);
    await page.locator('.arco-tabs-tab-active', { hasText: '分店管理' }).first().waitFor();
    await page.goto(`${server.base}/setting?tab=store`);
    await waitForPredicate(
      page,
      () =>
        document.querySelector(
          '[data-testid="store-form-name"] input, input[data-testid="store-form-name"]',
        )?.value === '柯沃演示主店',
    );
    assert.match(pathAndQuery(page), /tab=store/);
    await context.close();
  });
});

describe('content security policy', () => {
  it('runs the interface within the policy the server sends', async () => {
    const { context, page } = await open();
    const violations = [];
    page.on('console', (message) => {
      if (/Content Security Policy/i.test(message.text())) violations.push(message.text());
    });
    const answer = await page.goto(`${server.base}/login`);
    assert.match(answer.headers()['content-security-policy'] ?? '', /script-src 'self'/);
    await login(page, ADMIN_MOBILE);
    await page.waitForURL((url) => url.pathname !== '/login');
    for (const path of ['/setting', '/setting?tab=printer', '/']) {
      await page.goto(`${server.base}${path}`);
      await page.waitForLoadState('networkidle');
    }
    assert.deepEqual(violations, []);
    await context.close();
  });
});

describe('passwords', () => {
  it('changes the password of the signed-in account', async () => {
    const { page } = await open();
    await page.goto(`${server.base}/login`);
    await login(page, REGISTERED_MOBILE, REGISTERED_PASSWORD);
    await page.waitForURL((url) => url.pathname !== '/login');
    await page.goto(`${server.base}/setting?tab=store`);
    await page.locator('.arco-tabs-tab', { hasText: '修改密码' }).click();
    const account = page.locator(
      '[data-testid="password-account"] input, input[data-testid="password-account"]',
    );
    await waitForPredicate(
      page,
      (mobile) =>
        document.querySelector(
          '[data-testid="password-account"] input, input[data-testid="password-account"]',
        )?.value === mobile,
      REGISTERED_MOBILE,
    );
    assert.equal(await account.getAttribute('readonly'), '');
    await page.getByPlaceholder('请输入当前登录密码').fill(REGISTERED_PASSWORD);
    await page.getByPlaceholder('请输入新的登录密码').fill('shop-pass-2');
    await page.getByRole('button', { name: '确定' }).click();
    await page.getByText('修改密码成功').waitFor();
    await page.waitForURL((url) => url.pathname === '/login');

    await login(page, REGISTERED_MOBILE, 'shop-pass-2');
    await page.waitForURL((url) => url.pathname !== '/login');
  });

  it('resets a forgotten password with a text-message code', async () => {
    const { page } = await open();
    await page.goto(`${server.base}/login`);
    await page.getByText('忘记密码').click();
    await page.getByText('重置密码').first().waitFor();
    await page.getByPlaceholder('请输入手机号').fill(CASHIER_MOBILE);
    await page.getByRole('button', { name: '获取验证码' }).click();
    const captchaDialog = page.locator('.arco-modal').filter({ hasText: '图片验证码' });
    await captchaDialog.getByPlaceholder('请输入图片验证码').fill(CAPTCHA_ANSWER);
    await captchaDialog.getByRole('button', { name: '确定' }).click();
    await page.getByRole('button', { name: /^\d+s$/ }).waitFor();
    const code = await waitForCode(page, CASHIER_MOBILE);
    await page.getByPlaceholder('请输入短信验证码').fill(code);
    await page.getByPlaceholder('请输入新的登录密码').fill('cashier-new-1');
    await page.locator('[data-testid="reset-submit"]').click();
    await page.getByText('重置密码成功').waitFor();
    await page.getByText('登录柯沃掌柜').waitFor();

    await login(page, CASHIER_MOBILE, 'cashier-new-1');
    await page.waitForURL((url) => url.pathname !== '/login');
  });
});
