import type { RouteRecordRaw } from 'vue-router';
import { NOT_FOUND_ROUTE_NAME, REDIRECT_ROUTE_NAME } from './constants';

export const DEFAULT_LAYOUT = () => import('@/layout/DefaultLayout.vue');

/** Screen of a route whose area has not been built yet. */
export const NOT_AVAILABLE = () => import('@/components/NotAvailable.vue');

export const REDIRECT_MAIN: RouteRecordRaw = {
  path: '/redirect',
  name: 'redirectWrapper',
  component: DEFAULT_LAYOUT,
  meta: { requiresAuth: true, hideInMenu: true },
  children: [
    {
      path: '/redirect/:path',
      name: REDIRECT_ROUTE_NAME,
      component: () => import('@/layout/RedirectPage.vue'),
      meta: { requiresAuth: true, hideInMenu: true },
    },
  ],
};

export const NOT_FOUND_ROUTE: RouteRecordRaw = {
  path: '/:pathMatch(.*)*',
  name: NOT_FOUND_ROUTE_NAME,
  component: () => import('@/exception/NotFound.vue'),
};
