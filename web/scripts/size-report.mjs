// Reports the size budget of a build: the login screen's initial JavaScript + CSS (gzip)
// must stay within LOGIN_BUDGET_KB, and every route screen must be a chunk of its own.
// Usage: node scripts/size-report.mjs [--report-only] [dist-dir]
// Exit code 1 when a rule is broken, unless --report-only (used by `npm run build`).
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const LOGIN_BUDGET_KB = 400;
const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const reportOnly = args.includes('--report-only');
const dist = resolve(args.find((arg) => !arg.startsWith('--')) ?? join(webRoot, 'dist'));
const manifest = JSON.parse(readFileSync(join(dist, '.vite', 'manifest.json'), 'utf8'));

const gzipKb = (file) => gzipSync(readFileSync(join(dist, file))).length / 1024;

/** Files a manifest entry loads before it runs: itself, its static imports, their CSS. */
function staticClosure(key, files = new Set(), seen = new Set()) {
  if (seen.has(key)) return files;
  seen.add(key);
  const entry = manifest[key];
  if (!entry) throw new Error(`missing manifest entry ${key}`);
  files.add(entry.file);
  for (const css of entry.css ?? []) files.add(css);
  for (const imported of entry.imports ?? []) staticClosure(imported, files, seen);
  return files;
}

const loginFiles = staticClosure('index.html');
staticClosure('login/LoginPage.vue', loginFiles);
const rows = [...loginFiles].map((file) => [file, gzipKb(file)]).sort((a, b) => b[1] - a[1]);
const total = rows.reduce((sum, [, kb]) => sum + kb, 0);

console.log(`Login screen initial load (${dist}):`);
for (const [file, kb] of rows) console.log(`  ${kb.toFixed(1).padStart(7)} KB  ${file}`);
console.log(`  ${total.toFixed(1).padStart(7)} KB  total gzip (budget ${LOGIN_BUDGET_KB} KB)`);

// Every screen a route loads must be its own dynamic chunk.
const routeSources = [
  join(webRoot, 'router', 'routes.ts'),
  join(webRoot, 'router', 'base.ts'),
  ...readdirSync(join(webRoot, 'router', 'modules')).map((f) =>
    join(webRoot, 'router', 'modules', f),
  ),
];
const screens = new Set();
for (const source of routeSources) {
  for (const match of readFileSync(source, 'utf8').matchAll(/import\('@\/([^']+)'\)/g)) {
    screens.add(match[1]);
  }
}
const notSplit = [...screens].filter((screen) => !manifest[screen]?.isDynamicEntry);
console.log(
  `Route screens: ${screens.size}, each its own chunk: ${notSplit.length === 0 ? 'yes' : 'no'}`,
);
for (const screen of notSplit) console.log(`  not a chunk of its own: ${screen}`);

const failures = [];
if (total > LOGIN_BUDGET_KB)
  failures.push(`login load ${total.toFixed(1)} KB > ${LOGIN_BUDGET_KB} KB`);
if (notSplit.length) failures.push(`${notSplit.length} route screens are not split`);
if (failures.length) {
  console.error(`Size budget broken: ${failures.join('; ')}`);
  if (!reportOnly) process.exit(1);
}
