// Pages that host one shared piece alone (e2e/harness/*.html), built with the interface's
// own Vite configuration into a private folder and served by Vite's preview server, which
// sends the back end's paths to the korva-server under test. A production build keeps the
// page quick to open on a busy machine, unlike the development server's on-demand compiles.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from 'vite';
import { freePort } from './server.mjs';

const WEB_ROOT = fileURLToPath(new URL('../..', import.meta.url));
const BACK_END_PATHS = '^/api/(store|common|captcha|verify)/';

/** Builds the harness pages `names` (file names under e2e/harness/ without ".html"). */
export async function startHarness({ apiBase, pages: names }) {
  const outDir = mkdtempSync(join(tmpdir(), 'korva-web-harness-'));
  const shared = {
    root: WEB_ROOT,
    configFile: join(WEB_ROOT, 'vite.config.ts'),
    mode: 'browser',
    logLevel: 'warn',
    clearScreen: false,
  };
  try {
    await build({
      ...shared,
      publicDir: false,
      build: {
        outDir,
        emptyOutDir: true,
        manifest: false,
        reportCompressedSize: false,
        rollupOptions: {
          input: Object.fromEntries(
            names.map((name) => [name, join(WEB_ROOT, 'e2e', 'harness', `${name}.html`)]),
          ),
        },
      },
    });
    const port = await freePort();
    const server = await preview({
      ...shared,
      build: { outDir },
      preview: {
        host: '127.0.0.1',
        port,
        strictPort: true,
        proxy: { [BACK_END_PATHS]: { target: apiBase, changeOrigin: true } },
      },
    });
    return {
      base: `http://127.0.0.1:${port}`,
      /** The address of a harness page. */
      page: (name) => `http://127.0.0.1:${port}/e2e/harness/${name}.html`,
      async stop() {
        await server.close();
        rmSync(outDir, { recursive: true, force: true });
      },
    };
  } catch (err) {
    rmSync(outDir, { recursive: true, force: true });
    throw err;
  }
}
