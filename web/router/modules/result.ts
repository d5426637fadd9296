import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const RESULT: RouteRecordRaw = {
  path: '/result',
  name: 'result',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Success' },
  meta: { requiresAuth: true, title: '结果页', icon: 'icon-check-circle', order: 5 },
  children: [
    {
      path: 'success',
      name: 'Success',
      component: () => import('@/result/SuccessPage.vue'),
      meta: { requiresAuth: true, title: '成功页', roles: ['admin'] },
    },
    {
      path: 'error',
      name: 'Error',
      component: () => import('@/result/ErrorPage.vue'),
      meta: { requiresAuth: true, title: '失败页', roles: ['admin'] },
    },
  ],
};

export default RESULT;
