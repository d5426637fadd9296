/// <reference types="vitest/config" />
import { fileURLToPath, URL } from 'node:url';
import { defineConfig, loadEnv } from 'vite';
import vue from '@vitejs/plugin-vue';
import Components from 'unplugin-vue-components/vite';
import { ArcoResolver } from 'unplugin-vue-components/resolvers';
import { korvaStatic } from './scripts/vite-korva-static';

// Two builds come from this one source tree:
//   --mode browser  -> web/dist       (served by korva-server --web-root or any static host)
//   --mode desktop  -> ../dist-desktop (embedded by the desktop shell, served from app://localhost)
export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, fileURLToPath(new URL('.', import.meta.url)), 'VITE_');
  const desktop = mode === 'desktop';
  const apiBase = env.VITE_API_BASE ?? (desktop ? 'http://127.0.0.1:8080' : '');
  return {
    root: fileURLToPath(new URL('.', import.meta.url)),
    base: '/',
    publicDir: 'public',
    define: {
      __KORVA_API_BASE__: JSON.stringify(apiBase),
      __KORVA_BUILD_TARGET__: JSON.stringify(desktop ? 'desktop' : 'browser'),
    },
    resolve: {
      alias: { '@': fileURLToPath(new URL('.', import.meta.url)) },
    },
    plugins: [
      vue(),
      Components({
        dirs: [],
        dts: false,
        resolvers: [ArcoResolver({ sideEffect: true, resolveIcons: true })],
      }),
      korvaStatic(),
    ],
    build: {
      outDir: desktop ? '../dist-desktop' : 'dist',
      emptyOutDir: true,
      manifest: true,
      target: 'es2020',
      chunkSizeWarningLimit: 1200,
      rollupOptions: {
        output: {
          // The framework is one chunk that the host page preloads. The UI kit is split by
          // use: the pieces the first screen needs are preloaded with it, the rest load with
          // the screens that use them, so the first load does not grow with every new area.
          manualChunks(id: string) {
            if (!id.includes('node_modules')) return undefined;
            if (/\/node_modules\/(@vue|vue|vue-router|pinia)\//.test(id)) return 'vue';
            return undefined;
          },
        },
      },
    },
    server: {
      port: 5173,
      // Only the back end's paths: the sources of web/api/ are served under /api/ too.
      proxy: {
        '^/api/(store|common|captcha|verify)/': {
          target: env.VITE_DEV_PROXY ?? 'http://127.0.0.1:8080',
          changeOrigin: true,
        },
      },
    },
    test: {
      environment: 'jsdom',
      include: ['tests/**/*.spec.ts'],
      restoreMocks: true,
      // Worker threads start each file's environment faster than child processes.
      pool: 'threads',
      // The first navigation of a suite compiles the lazy screens it reaches.
      testTimeout: 60000,
    },
  };
});
