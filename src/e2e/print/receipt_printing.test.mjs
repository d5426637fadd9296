// Silent receipt printing through the shell, driven through WebKitWebDriver, onto the queues
// of the private cupsd of the CTest fixture (CUPS_SERVER).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { invokeCommand, startShell, waitForPageLoad } from '../harness.mjs';
import { outputOf, pdfInfo, rasterize, removeOutput, waitForOutput } from './cups.mjs';
import {
  drawReceiptScript,
  MARKS,
  printKeptReceiptScript,
  RECEIPT_HEIGHT,
  RECEIPT_WIDTH,
} from './receipt_canvas.mjs';

const QUEUE = 'korva-e2e';
const PAGE_WIDTH_PT = (58 / 25.4) * 72;

const notFound = (name) => `找不到打印机「${name}」，请重新选择或刷新列表`;

describe('silent receipt printing', () => {
  let shell;
  let driver;

  before(async () => {
    outputOf(QUEUE); // fails early outside the fixture
    shell = await startShell();
    driver = shell.driver;
    // Receipts of two million bytes cross the bridge: allow for a loaded machine.
    await driver.manage().setTimeouts({ script: 180000 });
    await waitForPageLoad(driver);
  });

  after(async () => {
    await shell?.stop();
  });

  const print = (args) => invokeCommand(driver, 'print_receipt_silent', args);

  // The one page of the drawn receipt, with its marks in place.
  const checkPrintedReceipt = async () => {
    const file = await waitForOutput(QUEUE);
    const info = await pdfInfo(file);
    assert.equal(info.pages, 1);
    assert.equal(info.width.toFixed(2), '164.41');
    assert.equal(info.height.toFixed(2), '283.46');

    // The bitmap is longer than the page at full width, so it shrinks to the page length
    // and sits centred across the width.
    const scale = ((100 / 25.4) * 72) / RECEIPT_HEIGHT;
    const left = (PAGE_WIDTH_PT - RECEIPT_WIDTH * scale) / 2;
    const page = await rasterize(file, 144);
    const near = (seen, expected) => seen.every((v, i) => Math.abs(v - expected[i]) <= 32);
    const probes = [];
    for (const [name, [x, y, w, h, colour]] of Object.entries(MARKS)) {
      for (const [fx, fy] of [
        [0.5, 0.5],
        [0.2, 0.25],
        [0.8, 0.75],
      ]) {
        probes.push({ name, x: left + (x + w * fx) * scale, y: (y + h * fy) * scale, colour });
      }
    }
    // Paper on both sides of the shrunk bitmap, and the white of the receipt itself.
    probes.push({ name: 'left margin', x: left / 2, y: 140, colour: [255, 255, 255] });
    probes.push({
      name: 'right margin',
      x: PAGE_WIDTH_PT - left / 2,
      y: 140,
      colour: [255, 255, 255],
    });
    probes.push({
      name: 'receipt white',
      x: left + 350 * scale,
      y: 1130 * scale,
      colour: [255, 255, 255],
    });
    for (const probe of probes) {
      const seen = page.at(probe.x, probe.y);
      assert.ok(
        near(seen, probe.colour),
        `${probe.name} at ${probe.x.toFixed(1)},${probe.y.toFixed(1)} pt: ${seen}`,
      );
    }
  };

  it('lists the CUPS queues', async () => {
    const listed = await invokeCommand(driver, 'list_printers');
    assert.equal(listed.ok, true, listed.error);
    assert.deepEqual(listed.value, ['korva-e2e', 'korva-it', 'korva-it-rejecting']);
  });

  it('prints a 438 × 1200 receipt on one 58 × 100 mm page with the pixels in place', async () => {
    const count = await driver.executeScript(
      drawReceiptScript,
      RECEIPT_WIDTH,
      RECEIPT_HEIGHT,
      MARKS,
    );
    assert.equal(count, RECEIPT_WIDTH * RECEIPT_HEIGHT * 4);
    await removeOutput(QUEUE);

    const printed = await driver.executeAsyncScript(printKeptReceiptScript, {
      width: RECEIPT_WIDTH,
      height: RECEIPT_HEIGHT,
      heightMm: 100,
      printerName: ` ${QUEUE} `,
    });
    assert.equal(printed.ok, true, printed.error);
    assert.equal(printed.json, '{"ok":true,"message":"已发送到打印机"}');

    await checkPrintedReceipt();
  });

  it('prints the canvas bytes as they come, a Uint8ClampedArray', async () => {
    await driver.executeScript(drawReceiptScript, RECEIPT_WIDTH, RECEIPT_HEIGHT, MARKS);
    await removeOutput(QUEUE);
    const printed = await driver.executeAsyncScript(
      `const [args, done] = arguments;
       const pixels = new Uint8ClampedArray(window.__korvaReceipt);
       window.__KORVA_DESKTOP__.invoke('print_receipt_silent', { ...args, pixels }).then(
         (value) => done({ ok: true, json: JSON.stringify(value) }),
         (error) => done({ ok: false, error: String(error) }));`,
      { width: RECEIPT_WIDTH, height: RECEIPT_HEIGHT, heightMm: 100, printerName: QUEUE },
    );
    assert.equal(printed.ok, true, printed.error);
    assert.equal(printed.json, '{"ok":true,"message":"已发送到打印机"}');
    await checkPrintedReceipt();
  });

  it('sends every kind of byte array as its numbers', async () => {
    const outcomes = await driver.executeAsyncScript(
      `const [done] = arguments;
       const bytes = [0, 0, 0, 255, 255, 255, 255, 255];
       const views = [
         new Uint8Array(bytes),
         new Uint8ClampedArray(bytes),
         new Uint16Array(bytes),
         new Float64Array(bytes),
         new Uint8Array(new Uint8Array([9, ...bytes, 9]).buffer, 1, 8),
         new Uint8Array(7),
       ];
       Promise.all(views.map((pixels) =>
         window.__KORVA_DESKTOP__.invoke('print_receipt_silent',
           { pixels, width: 1, height: 2, heightMm: 10, printerName: 'korva-nowhere' })
           .then((value) => JSON.stringify(value), (error) => 'error: ' + String(error))))
         .then(done);`,
    );
    const notHere = JSON.stringify({ ok: false, message: notFound('korva-nowhere') });
    assert.deepEqual(outcomes, [
      notHere,
      notHere,
      notHere,
      notHere,
      notHere,
      JSON.stringify({ ok: false, message: '小票位图数据不完整：期望 8 字节，实际 7 字节' }),
    ]);
  });

  it('packs long byte arrays and answers as for their numbers', async () => {
    // 32 × 32 pixels: 4096 bytes, long enough to be packed by the bridge.
    const results = await driver.executeAsyncScript(
      `const [done] = arguments;
       const invoke = (pixels, width = 32, height = 32) =>
         window.__KORVA_DESKTOP__.invoke('print_receipt_silent',
           { pixels, width, height, heightMm: 10, printerName: 'korva-nowhere' })
           .then((value) => JSON.stringify(value), (error) => 'error: ' + String(error));
       const bytes = Array.from({ length: 4096 }, (_, i) => (i * 7) % 256);
       const withItem = (length, value) => {
         const array = new Array(length).fill(0);
         array[5] = value;
         return array;
       };
       const shrinking = bytes.slice();
       const order = [];
       const calls = [
         invoke(new Uint8Array(bytes)),
         invoke(new Uint8ClampedArray(bytes)),
         invoke(bytes),
         invoke(new Uint8Array(new Uint8Array([9, ...bytes, 9]).buffer, 1, 4096)),
         invoke(new Uint16Array(bytes)),
         invoke(new Uint8ClampedArray(4095)),
         invoke(new Array(4097).fill(255)),
         invoke(withItem(4096, 256)),
         invoke(withItem(6, 256), 1, 1),
         invoke(withItem(4096, 1.5)),
         invoke(withItem(6, 1.5), 1, 1),
         invoke(withItem(4096, '5')),
         invoke(withItem(6, '5'), 1, 1),
         // The bytes are taken when invoke is called.
         invoke(shrinking),
         // Calls are handled in the order they were made, packed or not (both answers
         // go through the same number of steps to the page).
         window.__KORVA_DESKTOP__.invoke('print_receipt_silent',
           { pixels: new Uint8Array(4096), width: 32, height: 32, heightMm: 10 })
           .then(() => order.push('packed')),
         window.__KORVA_DESKTOP__.invoke('desktop_info').then(() => order.push('small')),
       ];
       shrinking.length = 3;
       Promise.all(calls).then((outcomes) => done({ outcomes, order }));`,
    );
    const notHere = JSON.stringify({ ok: false, message: notFound('korva-nowhere') });
    const [
      u8,
      clamped,
      plain,
      view,
      wide,
      short,
      long,
      big,
      bigShort,
      frac,
      fracShort,
      text,
      textShort,
      shrunk,
    ] = results.outcomes;
    for (const outcome of [u8, clamped, plain, view, wide, shrunk]) {
      assert.equal(outcome, notHere);
    }
    assert.equal(
      short,
      JSON.stringify({ ok: false, message: '小票位图数据不完整：期望 4096 字节，实际 4095 字节' }),
    );
    assert.equal(
      long,
      JSON.stringify({ ok: false, message: '小票位图数据不完整：期望 4096 字节，实际 4097 字节' }),
    );
    // Arrays that are not bytes travel as numbers and are refused as before.
    assert.match(
      big,
      /^error: invalid args `pixels` for command `print_receipt_silent`: invalid value: integer `256`/,
    );
    assert.equal(big, bigShort);
    assert.match(
      frac,
      /^error: invalid args `pixels` for command `print_receipt_silent`: invalid type: floating point `1.5`/,
    );
    assert.equal(frac, fracShort);
    assert.match(
      text,
      /^error: invalid args `pixels` for command `print_receipt_silent`: invalid type: string/,
    );
    assert.equal(text, textShort);
    assert.deepEqual(results.order, ['packed', 'small']);
  });

  it('answers every refusal with its exact message', async () => {
    const cases = [
      [
        { pixels: [0, 0, 0, 255], width: 1, height: 1, heightMm: 10, printerName: 'korva-nowhere' },
        notFound('korva-nowhere'),
      ],
      [
        { pixels: [0, 0, 0, 255], width: 1, height: 1, heightMm: 10, printerName: '' },
        '尚未设置本机打印机，请在「设置 → 打印设置」中选择',
      ],
      [
        { pixels: [0, 0, 0, 255], width: 1, height: 1, heightMm: 10, printerName: '   ' },
        '尚未设置本机打印机，请在「设置 → 打印设置」中选择',
      ],
      [
        { pixels: [0, 0, 0, 255], width: 1, height: 1, heightMm: 10 },
        '尚未设置本机打印机，请在「设置 → 打印设置」中选择',
      ],
      [{ pixels: [], width: 0, height: 3, heightMm: 10, printerName: QUEUE }, '小票位图尺寸为空'],
      [
        { pixels: new Array(23).fill(0), width: 2, height: 3, heightMm: 10, printerName: QUEUE },
        '小票位图数据不完整：期望 24 字节，实际 23 字节',
      ],
    ];
    for (const [args, message] of cases) {
      const outcome = await print(args);
      assert.equal(outcome.ok, true, outcome.error);
      assert.deepEqual(outcome.value, { ok: false, message }, JSON.stringify(args.printerName));
      assert.equal(outcome.json, JSON.stringify({ ok: false, message }));
    }
  });

  it('rejects arguments of the wrong type as argument errors', async () => {
    const refused = await print({ pixels: [], width: 1, height: 1, heightMm: 50.5 });
    assert.equal(refused.ok, false);
    assert.equal(
      refused.error,
      'invalid args `heightMm` for command `print_receipt_silent`: invalid type: floating point `50.5`, expected u32',
    );
  });
});
