// A page that hosts the item picker alone, for the browser tests: served by the Vite
// development server, which sends /api to the korva-server under test.
import { createApp } from 'vue';
import { createPinia } from 'pinia';
import ArcoVueIcon from '@arco-design/web-vue/es/icon';
import ProductSelectHarness from './ProductSelectHarness.vue';

createApp(ProductSelectHarness).use(createPinia()).use(ArcoVueIcon).mount('#app');
