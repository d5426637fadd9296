// Browser tests of the catalogue ("项目商品") and the item picker against a real korva-server.
// Needs KORVA_SERVER_BIN and KORVA_WEB_DIST like run.mjs; the picker runs on a harness page
// (e2e/harness/) built from the same sources.
import { after, afterEach, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { apiAs as apiAsAt } from './support/api.mjs';
import { launchBrowser, newPage, waitForPredicate } from './support/browser.mjs';
import { startHarness } from './support/harness.mjs';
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

async function open() {
  const session = await newPage(browser);
  session.page.setDefaultTimeout(UI_TIMEOUT);
  sessions.add(session);
  return session;
}

afterEach(async (t) => {
  if (t?.passed !== false && !process.env.KORVA_E2E_SCREENSHOTS) return;
  const name = `product-${String(t?.name ?? 'test').replace(/[^\w一-龥-]+/g, '_')}`;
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

/** Calls the API as `mobile` (a fresh login) and answers the envelope. */
const apiAs = (mobile) => apiAsAt(server.base, mobile);

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A small one-colour PNG. */
function png([r, g, b], size = 8) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.from([0, ...Array.from({ length: size }, () => [r, g, b]).flat()]);
  const pixels = Buffer.concat(Array.from({ length: size }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(pixels)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const field = (scope, testid) =>
  scope.locator(`[data-testid="${testid}"] input, input[data-testid="${testid}"]`).first();

const productForm = (page) =>
  page.locator('.arco-modal').filter({ has: page.getByTestId('product-form-name') });

const tableRow = (page, text) =>
  page.locator('[data-testid="product-table"] tbody tr', { hasText: text });

async function saveForm(page) {
  const form = productForm(page);
  await form.getByRole('button', { name: '确定' }).click();
  await page.getByText('操作成功').last().waitFor();
  await form.waitFor({ state: 'hidden' });
}

async function search(page, words) {
  await field(page, 'product-search').fill(words);
  await page.getByRole('button', { name: '查询' }).click();
}

// ---- the catalogue ----------------------------------------------------------------------

describe('catalogue', () => {
  const category = '端到端洗护';
  const barcode = `E2E${Date.now()}`.slice(0, 20);
  const name = '端到端洗发水';
  const renamed = '端到端洗发水 大瓶';
  let page;
  let admin;

  before(async () => {
    ({ page } = await open());
    admin = await apiAs(ADMIN_MOBILE);
    await loginAs(page, ADMIN_MOBILE);
    await page.goto(`${server.base}/product`);
    await page.getByText('项目商品').first().waitFor();
  });

  const detailOf = async () => {
    const list = await admin.call('/api/store/product/list', {
      page: 1,
      pageSize: 20,
      words: barcode,
      category_id: 0,
    });
    assert.equal(list.code, 0, list.msg);
    return list.data.list;
  };

  it('creates a category in the category dialog', async () => {
    await page.getByRole('button', { name: '分类管理' }).click();
    const dialog = page.locator('.arco-modal').filter({ hasText: '管理商品分类' });
    await dialog.getByRole('button', { name: '新建分类' }).click();
    const form = page.locator('.arco-modal').filter({ hasText: '添加分类' });
    await field(form, 'category-form-name').fill(category);
    await field(form, 'category-form-sort').fill('1');
    await form.getByRole('button', { name: '确定' }).click();
    await page.getByText('操作成功').first().waitFor();
    await dialog.locator('tbody tr', { hasText: category }).waitFor();
    await dialog.locator('.arco-modal-close-btn').click();
    await dialog.waitFor({ state: 'hidden' });
    await page.locator('.arco-tabs-tab', { hasText: category }).waitFor();
  });

  it('creates a product with two uploaded images', async () => {
    await page.getByRole('button', { name: '新建', exact: true }).click();
    const form = productForm(page);
    await form.getByText('创建产品').waitFor();
    await form.getByText('初始化库存').waitFor();
    await field(form, 'product-form-name').fill(name);
    await field(form, 'product-form-bar-code').fill(barcode);
    await form.getByTestId('product-form-category').click();
    await page.locator('.arco-select-option', { hasText: category }).click();
    await field(form, 'product-form-price').fill('12.5');
    await field(form, 'product-form-stock').fill('7');
    await form.getByTestId('product-form-online').click();
    await form.getByTestId('image-field-input').setInputFiles([
      { name: 'red.png', mimeType: 'image/png', buffer: png([220, 30, 30]) },
      { name: 'blue.png', mimeType: 'image/png', buffer: png([30, 30, 220]) },
    ]);
    await form.locator('[data-testid="image-field-tile"] img').nth(1).waitFor();
    assert.equal(await form.getByTestId('image-field-tile').count(), 2);
    await saveForm(page);

    const row = tableRow(page, name);
    await row.waitFor();
    assert.match(await row.innerText(), /¥12\.50/);
    assert.match(await row.innerText(), /已上架/);
    const [saved] = await detailOf();
    assert.equal(saved.images.length, 2);
    assert.equal(saved.stock, 7);
    assert.equal(saved.category.name, category);

    // The category's tab lists it; "未分类" does not.
    await page.locator('.arco-tabs-tab', { hasText: category }).click();
    await row.waitFor();
    await page.locator('.arco-tabs-tab', { hasText: '未分类' }).click();
    await row.waitFor({ state: 'detached' });
    await page.locator('.arco-tabs-tab', { hasText: '全部' }).click();
    await row.waitFor();
  });

  it('edits it: the form shows the stored values and saves the changes', async () => {
    await tableRow(page, name).locator('.arco-link', { hasText: '编辑' }).click();
    const form = productForm(page);
    await form.getByText('修改产品').waitFor();
    await waitForPredicate(
      page,
      (value) =>
        document.querySelector(
          '[data-testid="product-form-name"] input, input[data-testid="product-form-name"]',
        )?.value === value,
      name,
    );
    await form.getByText('剩余库存').waitFor();
    assert.equal(await field(form, 'product-form-stock').inputValue(), '7');
    assert.equal(await form.getByTestId('image-field-tile').count(), 2);
    await field(form, 'product-form-name').fill(renamed);
    await field(form, 'product-form-stock').fill('9');
    await saveForm(page);
    await tableRow(page, renamed).waitFor();
    const [saved] = await detailOf();
    assert.equal(saved.name, renamed);
    assert.equal(saved.stock, 9);
    assert.equal(saved.images.length, 2, 'the images are kept');
  });

  it('finds it by its barcode', async () => {
    await search(page, barcode.slice(3));
    await waitForPredicate(
      page,
      () =>
        document.querySelectorAll('[data-testid="product-table"] tbody tr.arco-table-tr').length ===
        1,
    );
    await tableRow(page, renamed).waitFor();
  });

  it('takes it off the mall: the switch turned off is saved', async () => {
    await tableRow(page, renamed).locator('.arco-link', { hasText: '编辑' }).click();
    const form = productForm(page);
    await form.getByText('修改产品').waitFor();
    const online = form.getByTestId('product-form-online');
    await waitForPredicate(page, () =>
      document
        .querySelector('[data-testid="product-form-online"]')
        ?.classList.contains('arco-switch-checked'),
    );
    await online.click();
    assert.doesNotMatch((await online.getAttribute('class')) ?? '', /arco-switch-checked/);
    await saveForm(page);
    await tableRow(page, renamed).getByText('未上架').waitFor();
    const [saved] = await detailOf();
    assert.equal(saved.online, 0);

    // Opened again, the switch is off, and saving keeps it off.
    await tableRow(page, renamed).locator('.arco-link', { hasText: '编辑' }).click();
    await form.getByText('修改产品').waitFor();
    await waitForPredicate(
      page,
      (value) =>
        document.querySelector(
          '[data-testid="product-form-name"] input, input[data-testid="product-form-name"]',
        )?.value === value,
      renamed,
    );
    assert.doesNotMatch((await online.getAttribute('class')) ?? '', /arco-switch-checked/);
    await saveForm(page);
    assert.equal((await detailOf())[0].online, 0);
  });

  it('deletes it after the confirmation', async () => {
    await tableRow(page, renamed).locator('.arco-link', { hasText: '删除' }).click();
    const confirm = page.locator('.arco-popconfirm').filter({ hasText: '确认删除?' });
    await confirm.getByRole('button', { name: '确定' }).click();
    await page.getByText('操作成功').last().waitFor();
    await search(page, barcode);
    await tableRow(page, renamed).waitFor({ state: 'detached' });
    assert.deepEqual(await detailOf(), []);
  });

  it('shows a cashier the catalogue without the buttons that change it', async () => {
    const cashier = await open();
    await loginAs(cashier.page, CASHIER_MOBILE);
    await cashier.page.goto(`${server.base}/product`);
    await cashier.page.getByText('项目商品').first().waitFor();
    await cashier.page.getByRole('button', { name: '查询' }).waitFor();
    assert.equal(await cashier.page.getByRole('button', { name: '新建', exact: true }).count(), 0);
    assert.equal(await cashier.page.getByRole('button', { name: '分类管理' }).count(), 0);
  });
});

// ---- the item picker --------------------------------------------------------------------

describe('item picker', () => {
  let harness;

  before(async () => {
    harness = await startHarness({ apiBase: server.base, pages: ['product-select'] });
  });

  after(async () => {
    await harness?.stop();
  });

  it('chooses two items and reopens with both ticked', async () => {
    const admin = await apiAs(ADMIN_MOBILE);
    for (const [itemName, price] of [
      ['拣选测试甲', 3],
      ['拣选测试乙', 4],
      ['拣选测试丙', 5],
    ]) {
      const saved = await admin.call('/api/store/product/form', { type: 1, name: itemName, price });
      assert.equal(saved.code, 0, saved.msg);
    }

    const { page } = await open();
    await page.addInitScript((token) => localStorage.setItem('token', token), admin.token);
    await page.goto(harness.page('product-select'));
    await page.getByTestId('open-picker').click();
    const dialog = page.locator('.arco-modal').filter({ hasText: '选择商品' });
    await dialog.getByPlaceholder('输入商品名称/条码').fill('拣选测试');
    await dialog.getByRole('button', { name: '搜索' }).click();
    const pickRow = (itemName) => dialog.locator('tbody tr', { hasText: itemName });
    await pickRow('拣选测试丙').waitFor();
    await waitForPredicate(
      page,
      () => document.querySelectorAll('.arco-modal tbody tr.arco-table-tr').length === 3,
    );

    await pickRow('拣选测试乙').locator('.arco-checkbox').click();
    await pickRow('拣选测试甲').locator('td').nth(1).click();
    await dialog.getByRole('button', { name: '确定' }).click();
    await dialog.waitFor({ state: 'hidden' });
    const chosen = page.getByTestId('chosen');
    await waitForPredicate(
      page,
      () => document.querySelector('[data-testid="chosen"]')?.dataset.confirms === '1',
    );
    const first = JSON.parse(await chosen.innerText());
    assert.deepEqual(
      first.map((item) => [item.name, item.number]),
      [
        ['拣选测试乙', 1],
        ['拣选测试甲', 1],
      ],
    );

    await page.getByTestId('open-picker').click();
    await dialog.waitFor();
    await pickRow('拣选测试甲').waitFor();
    const ticked = async (itemName) =>
      (await pickRow(itemName).locator('.arco-checkbox-checked').count()) === 1;
    assert.equal(await ticked('拣选测试甲'), true);
    assert.equal(await ticked('拣选测试乙'), true);
    assert.equal(await ticked('拣选测试丙'), false);
    await dialog.getByRole('button', { name: '确定' }).click();
    await waitForPredicate(
      page,
      () => document.querySelector('[data-testid="chosen"]')?.dataset.confirms === '2',
    );
    assert.deepEqual(JSON.parse(await chosen.innerText()), first);
  });
});
