// Benchmark, run by hand (src/bench/bench-receipt.sh): pay to receipt in the product shell.
// For each of ROUNDS five-line member sales at "项目消费" with "打印小票" on, the page times
// from OK in "确认收款" to "已打印" (the job accepted by the private cupsd's queue), split into
// the deal's answer, the order detail, the receipt's drawing and the print command; side by
// side with `lp` submitting the same receipt already rendered as a PDF. Prints the medians.
//
//   node desktop/receipt_bench.mjs QUEUE [ROUNDS]   with KORVA_E2E_SHELL, KORVA_SERVER_BIN,
//   KORVA_E2E_UI_DIR, CUPS_SERVER and KORVA_CUPSD_OUT set (the store server takes the built
//   interface's API address: hold /tmp/korva-port-8080.lock)
import { spawnSync } from "node:child_process";
import { copyFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { startShell, waitForPageLoad } from "../harness.mjs";
import { removeOutput, waitForOutput } from "../print/cups.mjs";
import {
  ADMIN_MOBILE,
  DEMO_PASSWORD,
  loopbackApiOf,
  startStoreServer,
} from "../store_server.mjs";
import {
  clickOn,
  clickText,
  logIn,
  textOf,
  typeInto,
  waitFor,
} from "./page.mjs";

const [queue = "korva-bench", roundsText = "30"] = process.argv.slice(2);
const rounds = Number(roundsText);
const MOBILE = "13700000077";
const PRODUCTS = ["基准洗车", "基准打蜡", "基准内饰", "基准轮毂", "基准镀膜"];

async function adminCall(store, pathName, body) {
  const post = async (url, payload, token) =>
    (
      await fetch(`${store.base}${url}`, {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
        },
        body: JSON.stringify(payload),
      })
    ).json();
  const login = await post("/api/store/auth/login", {
    mobile: ADMIN_MOBILE,
    password: DEMO_PASSWORD,
  });
  const answer = await post(pathName, body, login.data.token);
  if (answer.code !== 0) throw new Error(`${pathName}: ${answer.msg}`);
  return answer.data;
}

// In the page: the time the receipt was read back from its canvas, and when "已打印" shows.
const INSTRUMENT = `
  const read = CanvasRenderingContext2D.prototype.getImageData;
  CanvasRenderingContext2D.prototype.getImageData = function (...args) {
    const image = read.apply(this, args);
    if (image.width === 438) window.__bench.rendered = performance.now();
    return image;
  };
  new MutationObserver(() => {
    if (window.__bench.printed) return;
    const shown = [...document.querySelectorAll('.arco-message')].some((m) =>
      m.innerText.includes('已打印'),
    );
    if (shown) window.__bench.printed = performance.now();
  }).observe(document.body, { childList: true, subtree: true, characterData: true });`;

// Clicks OK in "确认收款" and notes when.
const PAY = `
  performance.clearResourceTimings();
  window.__bench = {};
  const ok = [...document.querySelectorAll('.arco-modal-footer .arco-btn-primary')].find(
    (button) => button.offsetParent !== null && button.innerText.trim() === '确定',
  );
  window.__bench.ok = performance.now();
  ok.click();`;

const SPLIT = `
  const b = window.__bench;
  if (!b.printed) return null;
  const end = (pattern) =>
    performance.getEntriesByType('resource').filter((e) => pattern.test(e.name)).at(-1)?.responseEnd;
  return { ok: b.ok, deal: end(/deal\\/normal$/), detail: end(/order\\/detail$/), rendered: b.rendered, printed: b.printed };`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};

const store = await startStoreServer(
  loopbackApiOf(process.env.KORVA_E2E_UI_DIR),
);
let shell;
try {
  for (const name of PRODUCTS) {
    await adminCall(store, "/api/store/product/form", {
      type: 2,
      name,
      price: "20",
    });
  }
  await adminCall(store, "/api/store/member/form", {
    name: "基准会员",
    mobile: MOBILE,
  });
  shell = await startShell({ env: { KORVA_DESKTOP_AUTO_UPDATE: "0" } });
  const { driver } = shell;
  await waitForPageLoad(driver);
  await logIn(driver);
  await driver.executeScript(
    `localStorage.setItem('local-printer-name', arguments[0]);
     localStorage.setItem('trade-print-receipt', 'true');`,
    queue,
  );
  await driver.get("app://localhost/trade/quick-order");
  await waitForPageLoad(driver);
  await driver.executeScript(`window.__bench = {}; ${INSTRUMENT}`);
  await clickText(
    driver,
    '[data-testid="item-kind"] .arco-radio-button',
    "服务",
  );

  const runs = [];
  for (let round = 0; round < rounds + 1; round += 1) {
    await removeOutput(queue);
    await clickOn(driver, '[data-testid="member-bar-select"]');
    await typeInto(
      driver,
      '[data-testid="member-select-search"] input',
      MOBILE,
    );
    await clickOn(driver, '[data-testid="member-select-search-button"]');
    await waitFor(
      driver,
      async () =>
        (
          (await textOf(driver, '[data-testid="member-bar-shown-name"]')) ?? ""
        ).includes("基准会员"),
      "the member was not picked",
    );
    for (const name of PRODUCTS) {
      await clickText(driver, '[data-testid="item-card"]', name, {
        contains: true,
      });
    }
    await waitFor(
      driver,
      async () =>
        (await textOf(driver, '[data-testid="trade-footer-amount"]')) ===
        "¥ 100.00",
      "the footer did not show ¥ 100.00 due",
    );
    await clickOn(driver, '[data-testid="trade-footer-pay"]');
    await clickText(driver, '[data-testid="confirm-method"]', "现金", {
      contains: true,
    });
    await driver.executeScript(PAY);
    let split;
    await waitFor(
      driver,
      async () => (split = await driver.executeScript(SPLIT)),
      'no "已打印"',
      60000,
    );
    await waitForOutput(queue);
    if (round > 0) runs.push(split); // the first sale warms up
    await waitFor(
      driver,
      async () =>
        (await textOf(driver, '[data-testid="trade-footer-amount"]')) ===
        "¥ 0.00",
      "the screen did not start over",
    );
  }

  // lp of the same receipt, already a PDF, on the same queue.
  const kept = path.join(os.tmpdir(), `korva-bench-receipt-${process.pid}.pdf`);
  copyFileSync(await waitForOutput(queue), kept);
  const info = spawnSync("pdfinfo", [kept], { encoding: "utf8" }).stdout;
  const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
  const lp = [];
  for (let round = 0; round < rounds; round += 1) {
    await removeOutput(queue);
    const start = performance.now();
    const run = spawnSync("lp", [
      "-d",
      queue,
      "-o",
      `PageSize=Custom.${w}x${h}`,
      kept,
    ]);
    lp.push(performance.now() - start);
    if (run.status !== 0) throw new Error(String(run.stderr));
    await waitForOutput(queue);
  }
  rmSync(kept, { force: true });

  const part = (f) => median(runs.map(f)).toFixed(1);
  const total = median(runs.map((r) => r.printed - r.ok));
  const lpMedian = median(lp);
  console.log(
    `pay to receipt, ${runs.length} five-line member sales (p50, ms):`,
  );
  console.log(`  total OK → 已打印          ${total.toFixed(1)}  (goal < 300)`);
  console.log(`  deal answer               ${part((r) => r.deal - r.ok)}`);
  console.log(`  order detail              ${part((r) => r.detail - r.deal)}`);
  console.log(
    `  render (to read-back)     ${part((r) => r.rendered - r.detail)}`,
  );
  console.log(
    `  print command             ${part((r) => r.printed - r.rendered)}`,
  );
  console.log(`lp of the same receipt PDF   ${lpMedian.toFixed(1)}`);
  console.log(`ratio total / lp             ${(total / lpMedian).toFixed(2)}`);
} finally {
  await shell?.stop();
  await store.stop();
}
