// Builds both targets from one source with one build stamp:
//   the browser build into web/dist and the desktop build into ../dist-desktop,
// then reports the size budget of each (the web.size test enforces it).
import { spawnSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const env = {
  ...process.env,
  KORVA_BUILT_AT: process.env.KORVA_BUILT_AT ?? new Date().toISOString(),
};
const vite = join(webRoot, 'node_modules', 'vite', 'bin', 'vite.js');

function run(args) {
  const result = spawnSync(process.execPath, args, { cwd: webRoot, env, stdio: 'inherit' });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

// `node scripts/build.mjs [browser] [desktop]`: the builds to make (default both).
const targets = {
  browser: join(webRoot, 'dist'),
  desktop: resolve(webRoot, '..', 'dist-desktop'),
};
const wanted = process.argv.slice(2);
for (const mode of wanted) {
  if (!(mode in targets)) {
    console.error(`unknown build "${mode}": expected ${Object.keys(targets).join(' or ')}`);
    process.exit(2);
  }
}
for (const [mode, outDir] of Object.entries(targets)) {
  if (wanted.length > 0 && !wanted.includes(mode)) continue;
  run([vite, 'build', '--mode', mode, '--logLevel', 'warn']);
  run([join(webRoot, 'scripts', 'size-report.mjs'), '--report-only', outDir]);
}
