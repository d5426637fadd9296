// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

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
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default ORDER;
