// Benchmark, run by hand (src/print/bench/bench-print.sh): print_receipt_silent called from
// the page of the shell for the 438 × 1200 test receipt, timed in the page from invoke() to
// the outcome, side by side with `lp` submitting the same receipt already rendered, on a
// queue of a private cupsd (CUPS_SERVER, KORVA_CUPSD_OUT and the queue name from bench-print.sh).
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
  const lp = [];
  for (let round = -2; round < rounds; round++) {
    waitIdle();
    const outcome = await shell.driver.executeAsyncScript(printKeptReceiptScript, args);
    if (!outcome.ok || !outcome.value.ok)
      throw new Error(`print failed: ${JSON.stringify(outcome)}`);
    waitIdle();
    const started = process.hrtime.bigint();
    const result = spawnSync('lp', ['-d', queue, '-o', `PageSize=${PAGE_SIZE}`, pdf]);
    const elapsed = Number(process.hrtime.bigint() - started) / 1e6;
    if (result.status !== 0) throw new Error(`lp failed: ${result.stderr}`);
    if (round >= 0) {
      bridge.push(outcome.ms);
      lp.push(elapsed);
    }
  }
  waitIdle();
  const b = median(bridge);
  const l = median(lp);
  console.log(
    `through the shell: ${RECEIPT_WIDTH}x${RECEIPT_HEIGHT} receipt, heightMm ${HEIGHT_MM}, ${rounds} rounds (medians)`,
  );
  console.log(`  page invoke() to outcome:        ${b.toFixed(2).padStart(8)} ms`);
  console.log(`  lp of the same receipt as PDF:   ${l.toFixed(2).padStart(8)} ms`);
  console.log(`  ratio bridge / lp:               ${(b / l).toFixed(2).padStart(8)} (goal <= 1.5)`);
} finally {
  rmSync(pdf, { force: true });
  await shell.stop();
}
