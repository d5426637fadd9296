import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const EXCEPTION: RouteRecordRaw = {
  path: '/exception',
  name: 'exception',
  component: DEFAULT_LAYOUT,
  redirect: { name: '403' },
  meta: { requiresAuth: true, title: '异常页', icon: 'icon-exclamation-circle', order: 6 },
  children: [
    {
      path: '403',
      name: '403',
      component: () => import('@/exception/Status403.vue'),
      meta: { requiresAuth: true, title: '403', roles: ['admin'] },
    },
    {
      path: '404',
      name: '404',
      component: () => import('@/exception/Status404.vue'),
      meta: { requiresAuth: true, title: '404', roles: ['*'] },
    },
    {
      path: '500',
      name: '500',
      component: () => import('@/exception/Status500.vue'),
      meta: { requiresAuth: true, title: '500', roles: ['*'] },
    },
  ],
};

export default EXCEPTION;
