// Benchmark, run by hand (src/print/bench/bench-print.sh): print_receipt_silent called from
// the page of the shell for the 438 × 1200 test receipt, timed in the page from invoke() to
// the outcome, side by side with `lp` submitting the same receipt already rendered, on a
// queue of a private cupsd (CUPS_SERVER, KORVA_CUPSD_OUT and the queue name from bench-print.sh).
// The pixels go once as a plain Array of numbers and once as the canvas's Uint8ClampedArray;
// then the bridge's part alone: packing in the page, and a call that stops at the command
// table (an unknown command with the same pixels).
//
//   node bench_bridge.mjs QUEUE [ROUNDS]      with KORVA_E2E_SHELL set to the test shell
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startShell, waitForPageLoad } from '../harness.mjs';
import { removeOutput, waitForOutput } from './cups.mjs';
import {
  drawReceiptScript,
  MARKS,
  printKeptReceiptScript,
  RECEIPT_HEIGHT,
  RECEIPT_WIDTH,
} from './receipt_canvas.mjs';

// In the page: the bridge's packing steps (as its injected script does them) and calls that
// stop at the command table, timed `rounds` times each.
const bridgeStepsScript = `
  const [rounds, done] = arguments;
  const array = window.__korvaReceipt;
  const typed = new Uint8ClampedArray(array);
  const pack = async (value) => {
    let bytes;
    if (Array.isArray(value)) {
      bytes = new Uint8Array(value.length);
      for (let i = 0; i < value.length; i++) {
        const item = value[i];
        if ((item & 255) !== item) throw new Error('not a byte');
        bytes[i] = item;
      }
    } else {
      bytes = new Uint8Array(value);
    }
    const stream = new CompressionStream('deflate');
    const writer = stream.writable.getWriter();
    writer.write(bytes);
    writer.close();
    return new Uint8Array(await new Response(stream.readable).arrayBuffer()).toBase64();
  };
  const time = async (fn) => {
    const started = performance.now();
    await fn();
    return performance.now() - started;
  };
  const invoke = (args) =>
    window.__KORVA_DESKTOP__.invoke('korva_bench_unknown', args).catch(() => {});
  (async () => {
    const out = { packArray: [], packTyped: [], unknownTyped: [], unknownEmpty: [] };
    out.packedChars = (await pack(typed)).length;
    for (let round = -2; round < rounds; round++) {
      const packArray = await time(() => pack(array));
      const packTyped = await time(() => pack(typed));
      const unknownTyped = await time(() => invoke({ pixels: typed, width: 438 }));
      const unknownEmpty = await time(() => invoke({ width: 438 }));
      if (round < 0) continue;
      out.packArray.push(packArray);
      out.packTyped.push(packTyped);
      out.unknownTyped.push(unknownTyped);
      out.unknownEmpty.push(unknownEmpty);
    }
    done(out);
  })().catch((error) => done({ error: String(error) }));
`;

const queue = process.argv[2];
const rounds = Number(process.argv[3] || 20);
const HEIGHT_MM = 100;
const PAGE_SIZE = `Custom.${(58 / 25.4) * 72}x${(HEIGHT_MM / 25.4) * 72}`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function waitIdle() {
  for (let i = 0; i < 4000; i++) {
    if (execFileSync('lpstat', ['-o', queue]).toString().trim() === '') return;
    spawnSync('sleep', ['0.005']);
  }
}

const shell = await startShell();
const pdf = path.join(os.tmpdir(), `korva-bench-receipt-${process.pid}.pdf`);
try {
  await shell.driver.manage().setTimeouts({ script: 600000 });
  await waitForPageLoad(shell.driver);
  await shell.driver.executeScript(drawReceiptScript, RECEIPT_WIDTH, RECEIPT_HEIGHT, MARKS);
  const args = {
    width: RECEIPT_WIDTH,
    height: RECEIPT_HEIGHT,
    heightMm: HEIGHT_MM,
    printerName: queue,
  };

  // The receipt as the shell renders it, for lp.
  await removeOutput(queue);
  const first = await shell.driver.executeAsyncScript(printKeptReceiptScript, args);
  if (!first.ok || !first.value.ok) throw new Error(`print failed: ${JSON.stringify(first)}`);
  copyFileSync(await waitForOutput(queue), pdf);

  const bridge = [];
  const clamped = [];
  const lp = [];
  for (let round = -2; round < rounds; round++) {
    waitIdle();
    const outcome = await shell.driver.executeAsyncScript(printKeptReceiptScript, args);
    if (!outcome.ok || !outcome.value.ok)
      throw new Error(`print failed: ${JSON.stringify(outcome)}`);
    waitIdle();
    const typed = await shell.driver.executeAsyncScript(printKeptReceiptScript, {
      ...args,
      typed: true,
    });
    if (!typed.ok || !typed.value.ok) throw new Error(`print failed: ${JSON.stringify(typed)}`);
    waitIdle();
    const started = process.hrtime.bigint();
    const result = spawnSync('lp', ['-d', queue, '-o', `PageSize=${PAGE_SIZE}`, pdf]);
    const elapsed = Number(process.hrtime.bigint() - started) / 1e6;
    if (result.status !== 0) throw new Error(`lp failed: ${result.stderr}`);
    if (round >= 0) {
      bridge.push(outcome.ms);
      clamped.push(typed.ms);
      lp.push(elapsed);
    }
  }
  waitIdle();
  const steps = await shell.driver.executeAsyncScript(bridgeStepsScript, rounds);
  const b = median(bridge);
  const c = median(clamped);
  const l = median(lp);
  console.log(
    `through the shell: ${RECEIPT_WIDTH}x${RECEIPT_HEIGHT} receipt, heightMm ${HEIGHT_MM}, ${rounds} rounds (medians)`,
  );
  const row = (label, ms) => console.log(`  ${label.padEnd(44)}${ms.toFixed(2).padStart(8)} ms`);
  const ratio = (label, ms) =>
    console.log(`  ${label.padEnd(44)}${(ms / l).toFixed(2).padStart(8)}    (goal <= 1.5)`);
  row('page invoke() to outcome, Array:', b);
  row('page invoke() to outcome, Uint8ClampedArray:', c);
  row('lp of the same receipt as PDF:', l);
  ratio('ratio bridge / lp, Array:', b);
  ratio('ratio bridge / lp, Uint8ClampedArray:', c);
  console.log(
    `the bridge alone (medians, packed text ${(steps.packedChars / 1000).toFixed(0)} kB):`,
  );
  row('pack in the page, Array (check, copy, zlib):', median(steps.packArray));
  row('pack in the page, Uint8ClampedArray:', median(steps.packTyped));
  row('invoke() of an unknown command, the pixels:', median(steps.unknownTyped));
  row('invoke() of an unknown command, no pixels:', median(steps.unknownEmpty));
} finally {
  rmSync(pdf, { force: true });
  await shell.stop();
}
