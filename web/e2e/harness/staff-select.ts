// A page that hosts a trade line with its staff dialog alone, for the browser tests.
import { createApp } from 'vue';
import { createPinia } from 'pinia';
import ArcoVueIcon from '@arco-design/web-vue/es/icon';
import StaffSelectHarness from './StaffSelectHarness.vue';

createApp(StaffSelectHarness).use(createPinia()).use(ArcoVueIcon).mount('#app');
