import { defineAsyncComponent, type App } from 'vue';
import Breadcrumb from './Breadcrumb.vue';
import IconFont from './IconFont';

/** Components every screen may use without importing them. */
export function installGlobalComponents(app: App): void {
  // The chart library loads with the first chart on screen, not with the login page.
  app.component(
    'Chart',
    defineAsyncComponent(() => import('./chart/Chart.vue')),
  );
  app.component('IconFont', IconFont);
  app.component('Breadcrumb', Breadcrumb);
}
