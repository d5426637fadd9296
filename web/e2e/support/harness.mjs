// The Vite development server over the interface's sources, for pages that host one shared
// piece alone (e2e/harness/). /api goes to the korva-server under test. Its dependency cache
// lives in a private folder, so parallel runs do not share one.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { freePort } from './server.mjs';

const WEB_ROOT = fileURLToPath(new URL('../..', import.meta.url));

export async function startHarness({ apiBase }) {
  const cacheDir = mkdtempSync(join(tmpdir(), 'korva-web-harness-'));
  const port = await freePort();
  const vite = await createServer({
    root: WEB_ROOT,
    configFile: join(WEB_ROOT, 'vite.config.ts'),
    mode: 'development',
    cacheDir,
    logLevel: 'warn',
    clearScreen: false,
    server: {
      host: '127.0.0.1',
      port,
      strictPort: true,
      hmr: false,
      watch: { ignored: ['**/*'] },
      // The same key as vite.config.ts, so this target replaces the configured one.
      proxy: { '^/api/(store|common|captcha|verify)/': { target: apiBase, changeOrigin: true } },
    },
  });
  await vite.listen();
  return {
    base: `http://127.0.0.1:${port}`,
    async stop() {
      await vite.close();
      rmSync(cacheDir, { recursive: true, force: true });
    },
  };
}
