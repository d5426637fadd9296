// Benchmark of paying at the counter: the time from OK in "确认收款" to the success message on
// the screen (added to the page and the next frame drawn), for a 5-line member sale in "项目消费", against the same sale posted straight to
// the server's deal endpoint (the baseline, measured side by side, one of each per round).
// Reports the p50 and p90 of both (and of the page's own request, from its resource timing) and
// the ratio of the p50s; it asserts no timing.
//
//   KORVA_SERVER_BIN=build/server/korva-server KORVA_WEB_DIST=web/dist node e2e/bench/trade-pay.mjs
// Environment: BENCH_SALES (rounds, default 50).
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { apiAs } from '../support/api.mjs';
import { launchBrowser, newPage, waitForPredicate } from '../support/browser.mjs';
import { ADMIN_MOBILE, DEMO_PASSWORD, startServer } from '../support/server.mjs';

const SALES = Number(process.env.BENCH_SALES) || 50;
const LINES = 5;
const MEMBER_MOBILE = '13799990001';

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

async function ok(answer) {
  const reply = await answer;
  assert.equal(reply.code, 0, reply.msg);
  return reply.data;
}

const server = await startServer({
  bin: process.env.KORVA_SERVER_BIN,
  webRoot: process.env.KORVA_WEB_DIST,
});
const browser = await launchBrowser();
try {
  const admin = await apiAs(server.base, ADMIN_MOBILE);
  const items = [];
  for (let i = 1; i <= LINES; i += 1) {
    const name = `压测项目${i}`;
    const { id } = await ok(
      admin.call('/api/store/product/form', { type: 2, name, price: 10 * i }),
    );
    items.push({ id, name, price: `${10 * i}.00` });
  }
  const member = await ok(
    admin.call('/api/store/member/form', {
      name: '压测会员',
      mobile: MEMBER_MOBILE,
      avatar: '',
      gender: '2',
      number: '',
      birthday: '',
      remark: '',
    }),
  );
  const apiSale = {
    member: { id: member.id, name: '压测会员', mobile: MEMBER_MOBILE, balance: 0 },
    payment: { id: 1, name: '现金' },
    products: items.map((item) => ({
      id: item.id,
      price: item.price,
      number: 1,
      staffs: [],
      is_custom_price: false,
    })),
    submit: true,
    use_integral: 0,
    change_give: '0.00',
    coupon_id: 0,
    images: [],
    remark: '',
  };

  const { page } = await newPage(browser);
  page.setDefaultTimeout(30_000);
  await page.goto(`${server.base}/login`);
  await page.getByPlaceholder('请输入手机号').fill(ADMIN_MOBILE);
  await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
  await page.getByRole('button', { name: '登录', exact: true }).click();
  await page.waitForURL((url) => url.pathname !== '/login');
  await page.goto(`${server.base}/trade/quick-order`);
  await page.getByTestId('item-kind').getByText('服务', { exact: true }).click();
  await page.getByTestId('item-card').first().waitFor();

  const browserTimes = [];
  const apiTimes = [];
  const requestTimes = [];
  for (let round = 0; round < SALES; round += 1) {
    // Set up the sale (not measured): the member, five lines, the confirmation open.
    await page.getByTestId('member-bar-select').click();
    const search = page.getByTestId('member-select-search').locator('input');
    await search.fill(MEMBER_MOBILE);
    await search.press('Enter');
    await page.getByTestId('member-bar-shown-name').getByText('压测会员').waitFor();
    for (const item of items)
      await page.getByTestId('item-card').filter({ hasText: item.name }).click();
    await waitForPredicate(
      page,
      () =>
        document.querySelector('[data-testid="trade-footer-amount"]')?.textContent?.trim() ===
        '¥ 150.00',
    );
    await page.getByTestId('trade-footer-pay').click();
    await waitForPredicate(
      page,
      () => document.querySelector('[data-testid="confirm-due"]')?.textContent?.trim() === '150.00',
    );

    // Measured in the page: the OK click to the success message being added to the page.
    await page.evaluate(() => {
      const mark = { start: 0, seen: 0, end: 0 };
      window.__payMark = mark;
      // Only a message added after the click counts (the last sale's may still show).
      const observer = new MutationObserver((records) => {
        const shown = records.some((record) =>
          [...record.addedNodes].some((node) => node.textContent?.includes('订单提交成功')),
        );
        if (shown && mark.start && !mark.seen) {
          // The message is in the page; it is on screen with the next frame drawn.
          mark.seen = performance.now();
          observer.disconnect();
          requestAnimationFrame(() => {
            mark.end = performance.now();
          });
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
      const ok = [...document.querySelectorAll('.arco-modal-footer button')].find(
        (button) => button.textContent?.trim() === '确定' && button.offsetParent !== null,
      );
      mark.start = performance.now();
      ok.click();
    });
    const mark = await waitForPredicate(page, () =>
      window.__payMark?.end ? window.__payMark : null,
    );
    browserTimes.push(mark.end - mark.start);
    requestTimes.push(
      await page.evaluate((start) => {
        const entry = performance
          .getEntriesByType('resource')
          .filter((e) => e.name.endsWith('/api/store/deal/normal') && e.startTime >= start)
          .at(-1);
        performance.clearResourceTimings();
        return entry ? entry.responseEnd - entry.startTime : NaN;
      }, mark.start),
    );

    // The baseline: the same sale posted by this process.
    const started = performance.now();
    const reply = await fetch(`${server.base}/api/store/deal/normal`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${admin.token}`,
        'Content-Type': 'application/json',
        'Idempotency-Key': randomUUID(),
      },
      body: JSON.stringify(apiSale),
    });
    assert.equal((await reply.json()).code, 0);
    apiTimes.push(performance.now() - started);
  }

  const report = (values) =>
    `p50 ${percentile(values, 50).toFixed(1)} ms, p90 ${percentile(values, 90).toFixed(1)} ms`;
  console.log(`sales: ${SALES} of ${LINES} lines for a member`);
  console.log(`confirmation to success message (browser): ${report(browserTimes)}`);
  console.log(`  of which the submission request in the page: ${report(requestTimes)}`);
  console.log(`deal submission posted directly (baseline): ${report(apiTimes)}`);
  console.log(
    `ratio of the p50s (browser / baseline): ${(percentile(browserTimes, 50) / percentile(apiTimes, 50)).toFixed(2)}`,
  );
} finally {
  await browser.close();
  await server.stop();
}
