import type { RouteRecordRaw } from 'vue-router';
import { NOT_FOUND_ROUTE, REDIRECT_MAIN } from './base';
import { LOGIN_ROUTE_NAME } from './constants';

const modules = import.meta.glob<{ default: RouteRecordRaw | RouteRecordRaw[] }>('./modules/*.ts', {
  eager: true,
});

/** One route module per area, in the order of their file names. */
export const appRoutes: RouteRecordRaw[] = Object.keys(modules)
  .sort()
  .flatMap((file) => modules[file].default);

export const routes: RouteRecordRaw[] = [
  { path: '/', redirect: { name: 'Dashboard' } },
  {
    path: '/login',
    name: LOGIN_ROUTE_NAME,
    component: () => import('@/login/LoginPage.vue'),
    meta: { requiresAuth: false },
  },
  ...appRoutes,
  REDIRECT_MAIN,
  { path: '/index.html', redirect: '/' },
  NOT_FOUND_ROUTE,
];
