// The built screens as a new shop owner meets them, in a 1440×900 and a 900×700 window:
// registering, logging in and out, the not-built pages, the side menu, and every dialog of the
// product, member and card screens kept inside the window. Screenshots of the list and dialog
// screens go to e2e/artifacts/screens-<width>x<height>-<screen>.png.
// Needs KORVA_SERVER_BIN (the server binary) and KORVA_WEB_DIST (a browser build to serve).
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { apiAs } from './support/api.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { ADMIN_MOBILE, CAPTCHA_ANSWER, DEMO_PASSWORD, startServer } from './support/server.mjs';

// Generous: CI runs this beside the other suites on two cores.
const UI_TIMEOUT = 30_000;
const ARTIFACTS = 'e2e/artifacts';
const SIZES = [
  { width: 1440, height: 900 },
  { width: 900, height: 700 },
];

let server;
let browser;
let admin;
const sessions = new Set();

before(async () => {
  mkdirSync(ARTIFACTS, { recursive: true });
  server = await startServer({
    bin: process.env.KORVA_SERVER_BIN,
    webRoot: process.env.KORVA_WEB_DIST,
  });
  browser = await launchBrowser();
  admin = await apiAs(server.base, ADMIN_MOBILE);
  // Rows for the lists and the grade dialog.
  const grade = await admin.call('/api/store/member/grade/form', {
    name: '银卡',
    has_discount: 1,
    discount: '9.5',
    fast_consume_discount: 1,
    balance_only: 0,
    item_limit: 0,
    product_ids: [],
    remark: '窗口测试',
  });
  assert.equal(grade.code, 0, grade.msg);
  const member = await admin.call('/api/store/member/form', {
    name: '窗口会员',
    mobile: '13700009001',
    gender: '2',
  });
  assert.equal(member.code, 0, member.msg);
  const product = await admin.call('/api/store/product/form', {
    type: 1,
    name: '无图产品',
    price: '12.50',
    stock: 3,
  });
  assert.equal(product.code, 0, product.msg);
  const pictured = await admin.call('/api/store/product/form', {
    type: 1,
    name: '有图产品',
    price: '8.00',
    stock: 1,
    images: ['/logo-192.png'],
  });
  assert.equal(pictured.code, 0, pictured.msg);
  const card = await admin.call('/api/store/card/form', {
    type: 1,
    name: '窗口次卡',
    price: 100,
    products: [{ product_id: product.data.id, number: 5 }],
    valid_type: 1,
  });
  assert.equal(card.code, 0, card.msg);
});

after(async () => {
  for (const session of sessions) await session.context.close().catch(() => undefined);
  await browser?.close();
  await server?.stop();
});

async function open(size) {
  const session = await newPage(browser, size);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  sessions.add(session);
  return session;
}

afterEach(async (t) => {
  for (const session of sessions) {
    if (t?.passed === false) {
      const name = `screens-failed-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
      await session.page.screenshot({ path: `${ARTIFACTS}/${name}.png` }).catch(() => undefined);
      if (session.consoleErrors.length) console.error(session.consoleErrors.join('\n'));
    }
    await session.context.close().catch(() => undefined);
  }
  sessions.clear();
});

// ---- helpers ----------------------------------------------------------------------------

const sizeName = (page) => {
  const { width, height } = page.viewportSize();
  return `${width}x${height}`;
};

async function shoot(page, screen) {
  await page.screenshot({ path: `${ARTIFACTS}/screens-${sizeName(page)}-${screen}.png` });
}

/** Waits until no dialog, drawer or page transition is running. */
async function settled(page) {
  await waitForPredicate(
    page,
    () =>
      !document.querySelector(
        '[class*="-enter-active"], [class*="-leave-active"], [class*="-appear-active"]',
      ),
  );
}

async function login(page, mobile, password = DEMO_PASSWORD) {
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(mobile);
  await page.getByPlaceholder('请输入密码').fill(password);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
}

// Opens the member list and lets the top bar's own requests finish (its store switcher and
// contact button ask once they mount), so that a token revoked afterwards meets only the
// requests the test makes.
async function openMemberListSettled(page) {
  const topBar = ['/api/store/account/brand-stores', '/api/store/contact'].map((path) =>
    page.waitForResponse((answer) => new URL(answer.url()).pathname === path),
  );
  await page.goto(`${server.base}/member`);
  await page.locator('[data-testid="member-table"] tbody tr').first().waitFor();
  await Promise.all(topBar);
}

async function waitForCode(page, mobile) {
  for (let i = 0; i < 100; i += 1) {
    const code = server.lastCode(mobile);
    if (code) return code;
    await page.waitForTimeout(100);
  }
  throw new Error(`no text-message code reached the outbox for ${mobile}`);
}

const dialog = (page, title) =>
  page.locator('.arco-modal').filter({
    has: page.locator('.arco-modal-title').getByText(title, { exact: true }),
  });

const isMobileLayout = (page) => page.viewportSize().width < 992;

function assertInside(box, frame, what) {
  assert.ok(box, `${what} is drawn`);
  const inside =
    box.x >= frame.x - 0.5 &&
    box.y >= frame.y - 0.5 &&
    box.x + box.width <= frame.x + frame.width + 0.5 &&
    box.y + box.height <= frame.y + frame.height + 0.5;
  assert.ok(inside, `${what} ${JSON.stringify(box)} lies inside ${JSON.stringify(frame)}`);
}

/**
 * The dialog, its close button and its footer buttons lie inside the window as the dialog
 * opens; buttons in its body lie inside the dialog and, once scrolled to, inside the window.
 */
async function checkDialog(page, modal, screen) {
  await modal.waitFor();
  await settled(page);
  const { width, height } = page.viewportSize();
  const window = { x: 0, y: 0, width, height };
  const frame = await modal.boundingBox();
  assertInside(frame, window, `${screen}: the dialog`);
  const close = modal.locator('.arco-modal-close-btn');
  if (await close.count()) assertInside(await close.boundingBox(), window, `${screen}: ×`);
  const footer = modal.locator('.arco-modal-footer .arco-btn');
  for (let i = 0; i < (await footer.count()); i += 1) {
    const button = footer.nth(i);
    assertInside(await button.boundingBox(), window, `${screen}: "${await button.innerText()}"`);
  }
  await shoot(page, screen);
  const inBody = modal.locator('.arco-modal-body .arco-btn:visible');
  for (let i = 0; i < (await inBody.count()); i += 1) {
    const button = inBody.nth(i);
    await button.scrollIntoViewIfNeeded();
    const label = `${screen}: "${(await button.innerText()).trim()}" in the body`;
    assertInside(await button.boundingBox(), await modal.boundingBox(), label);
    assertInside(await button.boundingBox(), window, label);
  }
}

async function closeDialog(page, modal) {
  await modal.locator('.arco-modal-close-btn').click();
  await modal.waitFor({ state: 'hidden' });
  await settled(page);
}

/** The side menu, or on a narrow window the drawer opened from the top bar. */
async function shownMenu(page) {
  if (!isMobileLayout(page)) return page.locator('[data-testid="side-menu"]');
  await page.locator('[data-testid="drawer-toggle"]').click();
  const drawer = page.locator('.arco-drawer');
  await drawer.waitFor();
  await settled(page);
  return drawer;
}

/**
 * Every link and button in the "操作" column of `table` lies inside its cell and the window
 * (the column is fixed to the right, so it is in view however narrow the window).
 */
async function checkActionColumn(page, table, screen) {
  const headings = await table.locator('thead th').allInnerTexts();
  const column = headings.findIndex((text) => text.trim() === '操作');
  assert.ok(column >= 0, `${screen} has an "操作" column`);
  const { width, height } = page.viewportSize();
  const window = { x: 0, y: 0, width, height };
  const rows = table.locator('tbody tr');
  assert.ok((await rows.count()) > 0, `${screen} lists rows`);
  for (let r = 0; r < (await rows.count()); r += 1) {
    const cell = rows.nth(r).locator('td').nth(column);
    const cellBox = await cell.boundingBox();
    const actions = cell.locator('.arco-link:visible, .arco-btn:visible');
    assert.ok((await actions.count()) > 0, `${screen} row ${r + 1} offers actions`);
    for (let i = 0; i < (await actions.count()); i += 1) {
      const action = actions.nth(i);
      const label = `${screen} row ${r + 1} "${(await action.innerText()).trim()}"`;
      const box = await action.boundingBox();
      assertInside(box, cellBox, label);
      assertInside(box, window, label);
    }
  }
}

const subtitle = (page) => page.locator('[data-testid="not-available"] .arco-result-subtitle');

// ---- tests ------------------------------------------------------------------------------

for (const size of SIZES) {
  const at = `${size.width}×${size.height}`;
  // One new shop per window size.
  const shop = { mobile: `13700${String(size.width).padStart(6, '0')}`, password: 'new-shop-1' };

  describe(`a new shop owner at ${at}`, () => {
    it('registers; a wrong captcha is forgotten once a code is sent; the dashboard is named', async () => {
      const { page } = await open(size);
      await page.goto(`${server.base}/login`);
      await page.getByRole('button', { name: '注册账号' }).click();
      await page.getByPlaceholder('请输入门店名称').fill(`窗口店${size.width}`);
      await page.getByPlaceholder('请选择行业').click();
      const cascader = page.locator('.arco-cascader-panel');
      await cascader.locator('.arco-cascader-option').first().waitFor();
      for (let depth = 0; depth < 4 && (await cascader.isVisible()); depth += 1) {
        await cascader
          .locator('.arco-cascader-panel-column')
          .nth(depth)
          .locator('.arco-cascader-option')
          .first()
          .click();
        await page.waitForTimeout(300);
      }
      await page.getByPlaceholder('请输入手机号').fill(shop.mobile);
      await shoot(page, 'register');

      await page.getByRole('button', { name: '获取验证码' }).click();
      const captcha = dialog(page, '图片验证码');
      await checkDialog(page, captcha, 'captcha');
      await captcha.getByPlaceholder('请输入图片验证码').fill('xxxx');
      await captcha.getByRole('button', { name: '确定' }).click();
      const errorLine = page.locator('[data-testid="form-error"]');
      await waitForPredicate(
        page,
        () => document.querySelector('[data-testid="form-error"]')?.textContent?.trim() !== '',
      );
      const refusal = (await errorLine.innerText()).trim();
      await captcha.getByPlaceholder('请输入图片验证码').fill(CAPTCHA_ANSWER);
      await captcha.getByRole('button', { name: '确定' }).click();
      await page.getByRole('button', { name: /^\d+s$/ }).waitFor();
      assert.equal((await errorLine.innerText()).trim(), '', `"${refusal}" went away`);

      await page.getByPlaceholder('请输入短信验证码').fill(await waitForCode(page, shop.mobile));
      await page.getByPlaceholder('请输入登录密码').fill(shop.password);
      await page.getByRole('button', { name: '注册', exact: true }).click();
      await page.waitForURL((url) => url.pathname === '/dashboard');
      await subtitle(page).getByText('「首页」页面尚未上线').waitFor();
    });

    it('remembers the mobile after logging out with "记住密码" on', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      await page.locator('[data-testid="avatar-menu"]').click();
      await page.getByText('退出登录').click();
      await page.waitForURL((url) => url.pathname === '/login');
      const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('login-config')));
      assert.deepEqual(stored, { rememberPassword: true, mobile: ADMIN_MOBILE });
      assert.equal(await page.getByPlaceholder('请输入手机号').inputValue(), ADMIN_MOBILE);
      await page.reload();
      assert.equal(await page.getByPlaceholder('请输入手机号').inputValue(), ADMIN_MOBILE);
    });

    it('names not-built pages by their menu or tab title and shows the menu on every page', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      await page.goto(`${server.base}/dashboard`);
      await subtitle(page).getByText('「首页」页面尚未上线').waitFor();
      await page.goto(`${server.base}/sms/send`);
      await subtitle(page).getByText('「群发短信」页面尚未上线').waitFor();
      await page.goto(`${server.base}/setting?tab=appointment`);
      await subtitle(page).getByText('「预约设置」页面尚未上线').waitFor();
      await shoot(page, 'setting-appointment');

      // Opened directly after a reload: a page the menu does not list still has the menu.
      await page.goto(`${server.base}/notification`);
      await subtitle(page).getByText('「通知中心」页面尚未上线').waitFor();
      const menu = await shownMenu(page);
      await menu.getByText('会员管理', { exact: true }).waitFor();
      await menu.getByText('商品管理', { exact: true }).waitFor();
      assert.equal(await page.getByText('尚未上线').filter({ hasText: 'Dashboard' }).count(), 0);
    });

    it('keeps the product dialogs inside the window', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      await page.goto(`${server.base}/product`);
      await page
        .locator('[data-testid="product-table"] tbody tr', { hasText: '无图产品' })
        .waitFor();
      await settled(page);
      await shoot(page, 'product-list');

      await page.getByRole('button', { name: '新建', exact: true }).click();
      const form = dialog(page, '创建产品');
      await checkDialog(page, form, 'product-form');
      await closeDialog(page, form);

      await page.getByRole('button', { name: '分类管理' }).click();
      const categories = dialog(page, '管理商品分类');
      await checkDialog(page, categories, 'category-manage');
      await categories.getByRole('button', { name: '新建分类' }).click();
      const category = dialog(page, '添加分类');
      await checkDialog(page, category, 'category-form');
      await closeDialog(page, category);
      await closeDialog(page, categories);
    });

    it('keeps the member dialogs inside the window, the grade table scrolling sideways', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      await page.goto(`${server.base}/member`);
      const table = page.locator('[data-testid="member-table"]');
      await table.locator('tbody tr', { hasText: '窗口会员' }).waitFor();
      await settled(page);
      await shoot(page, 'member-list');

      await page.locator('[data-testid="member-new"]').click();
      const form = dialog(page, '新增会员');
      await checkDialog(page, form, 'member-form');
      await closeDialog(page, form);

      await page.locator('[data-testid="member-levels"]').click();
      const levels = dialog(page, '会员等级');
      const gradeRow = levels.locator('tbody tr', { hasText: '银卡' });
      await gradeRow.waitFor();
      await checkDialog(page, levels, 'member-levels');
      // "操作" stays in view without scrolling, however narrow the dialog.
      const frame = await levels.boundingBox();
      for (const label of ['编辑', '删除']) {
        const button = gradeRow.getByRole('button', { name: label });
        assertInside(await button.boundingBox(), frame, `grade row "${label}"`);
      }
      assertInside(
        await levels.locator('th', { hasText: '操作' }).boundingBox(),
        frame,
        'grade "操作" heading',
      );

      await levels.getByRole('button', { name: '新建' }).click();
      const grade = dialog(page, '新增会员等级');
      await checkDialog(page, grade, 'grade-form');
      await closeDialog(page, grade);
      await closeDialog(page, levels);
    });

    it('keeps the card dialogs inside the window', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      await page.goto(`${server.base}/member-card`);
      const row = page.locator('[data-testid="card-table"] tbody tr', { hasText: '窗口次卡' });
      await row.waitFor();
      await settled(page);
      await shoot(page, 'card-list');

      await page.getByTestId('card-add').click();
      const form = dialog(page, '新增卡项');
      await checkDialog(page, form, 'card-form');
      await closeDialog(page, form);

      await row.getByText('详情').click();
      const view = dialog(page, '卡项详情');
      await checkDialog(page, view, 'card-view');
      await view.getByRole('button', { name: '关闭' }).click();
      await view.waitFor({ state: 'hidden' });
    });

    it('fits the actions of every list in its "操作" column; product names line up', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      const lists = [
        { path: '/member', testid: 'member', row: '窗口会员' },
        { path: '/product', testid: 'product', row: '无图产品' },
        { path: '/member-card', testid: 'card', row: '窗口次卡' },
        { path: '/staff', testid: 'staff', row: '' },
      ];
      for (const list of lists) {
        await page.goto(`${server.base}${list.path}`);
        const table = page.locator(`[data-testid="${list.testid}-table"]`);
        await table.locator('tbody tr', { hasText: list.row }).first().waitFor();
        await settled(page);
        await checkActionColumn(page, table, list.path);
      }

      await page.goto(`${server.base}/product`);
      const table = page.locator('[data-testid="product-table"]');
      const nameOf = (item) =>
        table.locator('tbody tr', { hasText: item }).locator('td').first().getByText(item);
      await nameOf('有图产品').waitFor();
      await table.locator('tbody tr', { hasText: '有图产品' }).locator('img').waitFor();
      const [pictured, bare] = [
        await nameOf('有图产品').boundingBox(),
        await nameOf('无图产品').boundingBox(),
      ];
      assert.ok(Math.abs(pictured.x - bare.x) < 1, `names start at ${pictured.x} and ${bare.x}`);
      await shoot(page, 'product-list-pictures');

      await page.goto(`${server.base}/member`);
      await page.locator('[data-testid="member-search"]').hover();
      await page.locator('.arco-tooltip-content', { hasText: '末尾至少 4 位' }).waitFor();
    });

    it('keeps the session-expired dialog inside the window', async () => {
      const { page } = await open(size);
      await login(page, ADMIN_MOBILE);
      await openMemberListSettled(page);
      const token = await page.evaluate(() => localStorage.getItem('token'));
      await fetch(`${server.base}/api/store/auth/logout`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}` },
      });
      await page.locator('[data-testid="member-search-button"]').click();
      const expired = page.locator('.arco-modal').filter({ hasText: '登录状态失效' });
      await checkDialog(page, expired, 'session-expired');
    });
  });
}

describe('side menu at 1440×900', () => {
  it('keeps the collapse button clear of the last item with every sub-menu open', async () => {
    const { page } = await open(SIZES[0]);
    await login(page, ADMIN_MOBILE);
    const menu = page.locator('[data-testid="side-menu"]');
    // On the dashboard no sub-menu is open: open each one.
    await page.waitForURL((url) => url.pathname === '/dashboard');
    const headers = menu.locator('.arco-menu-inline-header');
    for (let i = 0; i < (await headers.count()); i += 1) await headers.nth(i).click();
    await settled(page);
    const inner = menu.locator('.arco-menu-inner');
    const scrolls = await inner.evaluate((el) => el.scrollHeight > el.clientHeight);
    assert.ok(scrolls, 'the open menu is taller than the window');
    await inner.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.waitForTimeout(100);
    const last = menu.locator('.arco-menu-item').last();
    const button = menu.locator('.arco-menu-collapse-button');
    const a = await last.boundingBox();
    const b = await button.boundingBox();
    assert.ok(
      a.y + a.height <= b.y,
      `last item ${JSON.stringify(a)} ends above ${JSON.stringify(b)}`,
    );
    await shoot(page, 'side-menu-open');
  });
});

describe('where logging out calls the server', () => {
  it('confirming "重新登录" signs out locally and reloads, without calling logout', async () => {
    const { page } = await open(SIZES[0]);
    await login(page, ADMIN_MOBILE);
    await openMemberListSettled(page);
    const token = await page.evaluate(() => localStorage.getItem('token'));
    await fetch(`${server.base}/api/store/auth/logout`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}` },
    });
    const logouts = [];
    page.on('request', (req) => {
      if (req.url().endsWith('/api/store/auth/logout')) logouts.push(req.url());
    });
    await page.locator('[data-testid="member-search-button"]').click();
    const expired = page.locator('.arco-modal').filter({ hasText: '登录状态失效' });
    await expired.getByRole('button', { name: '重新登录' }).click();
    await page.waitForURL((url) => url.pathname === '/login');
    await page.getByPlaceholder('请输入密码').waitFor();
    assert.deepEqual(logouts, []);
  });

  it('a stored token the server no longer knows: the failed restore logs out, then the login screen', async () => {
    const { page } = await open(SIZES[0]);
    await page.goto(`${server.base}/login`);
    await page.evaluate(() => localStorage.setItem('token', 'no-longer-valid'));
    const calls = [];
    page.on('request', (req) => {
      const path = new URL(req.url()).pathname;
      if (path.startsWith('/api/')) calls.push(path);
    });
    await page.goto(`${server.base}/member`);
    await page.waitForURL((url) => url.pathname === '/login');
    await page.getByPlaceholder('请输入密码').waitFor();
    assert.deepEqual(
      calls.filter((path) => path.startsWith('/api/store/auth/')),
      ['/api/store/auth/info', '/api/store/auth/logout'],
    );
    assert.equal(new URL(page.url()).searchParams.get('redirect'), 'Member');
  });
});
