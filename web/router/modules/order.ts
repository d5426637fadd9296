import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

const ORDER: RouteRecordRaw = {
  path: '/order',
  name: 'OrderLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Order' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/order',
      name: 'Order',
      component: () => import('@/order/OrderPage.vue'),
      meta: { requiresAuth: true },
    },
  ],
};

export default ORDER;
