// The private cupsd seen from the printing end-to-end tests: its queues write every job to
// KORVA_CUPSD_OUT/<queue>.pdf; poppler-utils read the result.
import { execFile } from 'node:child_process';
import { readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function outputOf(queue) {
  const dir = process.env.KORVA_CUPSD_OUT;
  if (!dir || !process.env.CUPS_SERVER) {
    throw new Error('CUPS_SERVER and KORVA_CUPSD_OUT are not set (run through ctest)');
  }
  return path.join(dir, `${queue}.pdf`);
}

export async function removeOutput(queue) {
  await rm(outputOf(queue), { force: true });
}

/** Waits until the queue has no unfinished job and its output file exists. */
export async function waitForOutput(queue, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const { stdout } = await run('lpstat', ['-o', queue]);
    if (stdout.trim() === '') {
      try {
        if ((await stat(outputOf(queue))).size > 0) return outputOf(queue);
      } catch {
        /* not written yet */
      }
    }
    await sleep(25);
  }
  throw new Error(`no output from queue ${queue} within ${timeoutMs} ms`);
}

/** pdfinfo: { pages, width, height } in points. */
export async function pdfInfo(file) {
  const { stdout } = await run('pdfinfo', [file]);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(stdout)?.[1]);
  const size = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(stdout);
  return { pages, width: Number(size?.[1]), height: Number(size?.[2]) };
}

/** The first page rendered by pdftoppm at `dpi`: { width, height, at(xPt, yPt) → [r, g, b] }. */
export async function rasterize(file, dpi) {
  const stem = path.join(os.tmpdir(), `korva-e2e-raster-${process.pid}-${Date.now()}`);
  await run('pdftoppm', ['-r', String(dpi), '-singlefile', file, stem]);
  const data = await readFile(`${stem}.ppm`);
  await rm(`${stem}.ppm`, { force: true });
  // P6 header: magic, width, height, max value, each followed by white space.
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(data.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('pdftoppm wrote no P6 image');
  const width = Number(header[1]);
  const height = Number(header[2]);
  const offset = header[0].length;
  return {
    width,
    height,
    at(xPt, yPt) {
      const x = Math.min(width - 1, Math.floor((xPt * dpi) / 72));
      const y = Math.min(height - 1, Math.floor((yPt * dpi) / 72));
      const i = offset + (y * width + x) * 3;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}
