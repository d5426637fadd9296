// A receipt printed after a sale in the shell, end to end: the real interface logs in against
// a real korva-server, chooses this machine's printer in "打印设置" (a queue of the private
// cupsd of the print_cupsd fixture, which writes every job as a PDF), sells one product with
// "打印小票" on, and the queue's output is one page 58 mm wide whose bars, rasterised with
// pdftoppm, read back as the order number the server wrote (the receipt is a bitmap: the PDF
// holds no text). The bitmap the shell's WebKit drew is then compared with the same order drawn
// by Chromium on the interface's harness page: the same barcode columns, and ink rows (text,
// dividers, bars, QR code) at the same heights within a few pixels (fonts may differ).
import assert from "node:assert/strict";
import { execFile, spawnSync } from "node:child_process";
import { readFile, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, it } from "node:test";

import { launchBrowser } from "../../../web/e2e/support/browser.mjs";
import { decodeBitmap } from "../../../web/e2e/support/code39.mjs";
import { startHarness } from "../../../web/e2e/support/harness.mjs";
import { startShell, waitForPageLoad } from "../harness.mjs";
import {
  outputOf,
  pdfInfo,
  removeOutput,
  waitForOutput,
} from "../print/cups.mjs";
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
  pathname,
  textOf,
  waitFor,
} from "./page.mjs";

const run = promisify(execFile);
const UI_DIR = process.env.KORVA_E2E_UI_DIR;
const QUEUE = "korva-e2e";
const PRODUCT = "小票洗车液";

function sql(store, query) {
  const result = spawnSync(
    process.env.KORVA_SQLITE3 || "sqlite3",
    ["-json", path.join(store.dataDir, "korva.db"), query],
    { encoding: "utf8" },
  );
  assert.equal(result.status, 0, result.stderr);
  return result.stdout.trim() ? JSON.parse(result.stdout) : [];
}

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
  assert.equal(login.code, 0, login.msg);
  const answer = await post(pathName, body, login.data.token);
  assert.equal(answer.code, 0, answer.msg);
  return answer.data;
}

/** The first page as grey pixels at `dpi`. */
async function greyPage(file, dpi) {
  const stem = path.join(
    os.tmpdir(),
    `korva-e2e-receipt-${process.pid}-${Date.now()}`,
  );
  await run("pdftoppm", [
    "-gray",
    "-r",
    String(dpi),
    "-singlefile",
    file,
    stem,
  ]);
  const data = await readFile(`${stem}.pgm`);
  await rm(`${stem}.pgm`, { force: true });
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(
    data.subarray(0, 64).toString("latin1"),
  );
  assert.ok(header, "pdftoppm wrote no P5 image");
  return {
    width: Number(header[1]),
    height: Number(header[2]),
    pixels: data.subarray(header[0].length),
    channels: 1,
  };
}

/** [start, end) of the runs of rows holding any dark pixel. */
function inkBands({ pixels, width, height, channels = 4 }) {
  const bands = [];
  let start = -1;
  for (let y = 0; y <= height; y += 1) {
    let ink = false;
    for (let x = 0; y < height && x < width && !ink; x += 1) {
      ink = pixels[(y * width + x) * channels] < 128;
    }
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) {
      bands.push([start, y]);
      start = -1;
    }
  }
  return bands;
}

/** Keeps the RGBA bitmap of the next 438-pixel-wide canvas read back in the page. */
const CAPTURE_RECEIPT = `
  const read = CanvasRenderingContext2D.prototype.getImageData;
  CanvasRenderingContext2D.prototype.getImageData = function (...args) {
    const image = read.apply(this, args);
    if (image.width === 438) window.__receipt = image;
    return image;
  };`;

const READ_RECEIPT = `
  const image = window.__receipt;
  if (!image) return null;
  let binary = '';
  for (let i = 0; i < image.data.length; i += 0x8000) {
    binary += String.fromCharCode(...image.data.subarray(i, i + 0x8000));
  }
  return { width: image.width, height: image.height, pixels: btoa(binary) };`;

const messageShown = (driver, text) =>
  driver.executeScript(
    `return [...document.querySelectorAll('.arco-message')].some((m) => m.innerText.includes(arguments[0]))`,
    text,
  );

describe("the real interface in the shell: a receipt after a sale", () => {
  let store;
  let shell;
  let driver;

  before(async () => {
    outputOf(QUEUE); // fails early outside the fixture
    await removeOutput(QUEUE);
    store = await startStoreServer(loopbackApiOf(UI_DIR));
    await adminCall(store, "/api/store/product/form", {
      type: 1,
      name: PRODUCT,
      price: "18",
      stock: 10,
    });
    await adminCall(store, "/api/store/setting/printer/config-form", {
      print_mode: "local",
      name: "柯沃洗车",
      endnote: "谢谢惠顾",
      phone: true,
      address: true,
      operator: true,
      qrcode: true,
      barcode: true,
      member_name: true,
      member_mobile: true,
    });
    shell = await startShell({ env: { KORVA_DESKTOP_AUTO_UPDATE: "0" } });
    driver = shell.driver;
  });

  after(async () => {
    await shell?.stop();
    await store?.stop();
  });

  it('chooses the printer, sells with "打印小票" and prints one 58 mm page', async () => {
    await waitForPageLoad(driver);
    await logIn(driver);

    await driver.get("app://localhost/setting?tab=printer");
    await waitForPageLoad(driver);
    await waitFor(
      driver,
      async () => (await pathname(driver)) === "/setting",
      "no settings",
    );
    await clickOn(driver, '[data-testid="local-printer"]');
    await clickText(driver, ".arco-select-option", QUEUE);
    await waitFor(
      driver,
      async () =>
        (await driver.executeScript(
          `return localStorage.getItem('local-printer-name')`,
        )) === QUEUE,
      "the printer choice was not kept",
    );

    await driver.get("app://localhost/trade/quick-order");
    await waitForPageLoad(driver);
    await clickText(
      driver,
      '[data-testid="item-kind"] .arco-radio-button',
      "产品",
    );
    await clickOn(driver, '[data-testid="trade-footer-print"]');
    await clickText(driver, '[data-testid="item-card"]', PRODUCT, {
      contains: true,
    });
    await waitFor(
      driver,
      async () =>
        (await textOf(driver, '[data-testid="trade-footer-amount"]')) ===
        "¥ 18.00",
      "the footer did not show ¥ 18.00 due",
    );
    await driver.executeScript(CAPTURE_RECEIPT);
    await clickOn(driver, '[data-testid="trade-footer-pay"]');
    await clickText(driver, '[data-testid="confirm-method"]', "现金", {
      contains: true,
    });
    await clickText(driver, ".arco-modal-footer .arco-btn-primary", "确定");
    await waitFor(
      driver,
      () => messageShown(driver, "已打印"),
      'no "已打印" after paying',
      60000,
    );

    const [order] = sql(store, "SELECT order_number FROM orders");
    assert.match(order.order_number, /^\d{1,10}$/);
    const file = await waitForOutput(QUEUE);
    const info = await pdfInfo(file);
    assert.equal(info.pages, 1);
    assert.equal(info.width.toFixed(2), ((58 / 25.4) * 72).toFixed(2));
    assert.ok(info.height > info.width, `a receipt page of ${info.height} pt`);

    const page = await greyPage(file, 300);
    const found = decodeBitmap(page);
    assert.equal(found?.text, order.order_number);
    // Bars inside the paper, away from its edges.
    assert.ok(found.runs[0][0] > 0 && found.runs.at(-1)[1] < page.width);

    // The shell's bitmap beside the same order drawn by Chromium.
    const captured = await driver.executeScript(READ_RECEIPT);
    assert.ok(captured, "the page read back no receipt bitmap");
    const shellBitmap = {
      ...captured,
      pixels: Buffer.from(captured.pixels, "base64"),
    };
    const [{ id }] = sql(store, "SELECT id FROM orders");
    const record = await adminCall(store, "/api/store/order/detail", { id });
    const config = await adminCall(
      store,
      "/api/store/setting/printer/config",
      {},
    );
    const harness = await startHarness({
      apiBase: store.base,
      pages: ["receipt-render"],
    });
    const browser = await launchBrowser();
    try {
      const chromium = await browser.newPage();
      await chromium.goto(harness.page("receipt-render"));
      const drawn = await chromium.evaluate(
        ([o, c]) => window.renderReceipt(o, c, new Date().toISOString()),
        [record, config],
      );
      const chromiumBitmap = {
        ...drawn,
        pixels: Buffer.from(drawn.pixels, "base64"),
      };
      assert.equal(chromiumBitmap.width, shellBitmap.width);
      assert.equal(chromiumBitmap.height, shellBitmap.height);
      const shellBars = decodeBitmap(shellBitmap);
      const chromiumBars = decodeBitmap(chromiumBitmap);
      assert.equal(shellBars?.text, order.order_number);
      assert.deepEqual(shellBars.runs, chromiumBars?.runs);
      const shellRows = inkBands(shellBitmap);
      const chromiumRows = inkBands(chromiumBitmap);
      assert.equal(
        shellRows.length,
        chromiumRows.length,
        JSON.stringify({ shellRows, chromiumRows }),
      );
      shellRows.forEach(([top], i) =>
        assert.ok(
          Math.abs(top - chromiumRows[i][0]) <= 4,
          `ink row ${i}: ${top} ${chromiumRows[i][0]}`,
        ),
      );
    } finally {
      await browser.close();
      await harness.stop();
    }
  });
});
