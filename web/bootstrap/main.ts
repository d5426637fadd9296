import { createApp } from 'vue';
import ArcoVueIcon from '@arco-design/web-vue/es/icon';
import { setupDayjs } from './dayjs';
import { setupInstallability } from './installability';
import App from './App.vue';
import './global.css';
import { setReloginHandler } from '@/api/interceptors';
import { installGlobalComponents } from '@/components';
import { installDirectives } from '@/directives';
import router from '@/router';
import { pinia, useUserStore } from '@/store';

// Start-up, in this order: date plugins, the HTTP client, installability, the application.
setupDayjs();

setReloginHandler(() => {
  useUserStore(pinia).logoutCallBack();
  window.location.reload();
});

setupInstallability();

const app = createApp(App);
app.use(ArcoVueIcon);
// The stores first: the router's first navigation runs guards that read them.
app.use(pinia);
app.use(router);
installGlobalComponents(app);
installDirectives(app);
app.mount('#app');
