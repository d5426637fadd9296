import { createApp } from 'vue';
import ArcoVueIcon from '@arco-design/web-vue/es/icon';
import { setupDayjs } from './dayjs';
import { isDesktop } from './env';
import { setupInstallability } from './installability';
import { applyServerAddress } from './serverAddress';
import App from './App.vue';
import './global.css';
import { setReloginHandler } from '@/api/interceptors';
import { installGlobalComponents } from '@/components';
import { installDirectives } from '@/directives';
import router from '@/router';
import { loadPrintConfig } from '@/receipt/printConfig';
import { addSignedInTask } from '@/router/guard/signedInTasks';
import { pinia, useUserStore } from '@/store';

// Start-up, in this order: date plugins, the HTTP client, installability, the server address
// (desktop client), the application.
setupDayjs();

setReloginHandler(() => {
  useUserStore(pinia).logoutCallBack();
  window.location.reload();
});

setupInstallability();

// The receipt print settings are refreshed before navigations of a signed-in user (once per
// page load while the load succeeds).
addSignedInTask(loadPrintConfig);

// The application starts once the API client knows its server: in the desktop client the
// server address setting may replace the built-in base, and the router's first navigation
// can already send requests.
async function start(): Promise<void> {
  if (isDesktop) {
    await applyServerAddress();
  }
  const app = createApp(App);
  app.use(ArcoVueIcon);
  // The stores first: the router's first navigation runs guards that read them.
  app.use(pinia);
  app.use(router);
  installGlobalComponents(app);
  installDirectives(app);
  app.mount('#app');

  // The automatic desktop update runs in the background, once per window, only in the shell.
  if (isDesktop) {
    import('./autoUpdate')
      .then(({ runAutoUpdate, defaultAutoUpdateDeps }) =>
        runAutoUpdate({ ...defaultAutoUpdateDeps(), routeReady: () => router.isReady() }),
      )
      .catch((error: unknown) => console.warn('[auto-update] 启动检查失败', error));
  }
}

void start();
