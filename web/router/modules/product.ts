// Screens still to be built show NOT_AVAILABLE until their area lands.
import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT, NOT_AVAILABLE } from '../base';

const PRODUCT: RouteRecordRaw = {
  path: '/product',
  name: 'ProductLayout',
  component: DEFAULT_LAYOUT,
  redirect: { name: 'Product' },
  meta: { requiresAuth: true },
  children: [
    {
      path: '/product',
      name: 'Product',
      component: NOT_AVAILABLE,
      meta: { requiresAuth: true },
    },
  ],
};

export default PRODUCT;
