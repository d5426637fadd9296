import type { RouteRecordRaw } from 'vue-router';
import { DEFAULT_LAYOUT } from '../base';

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
      component: () => import('@/product/ProductPage.vue'),
      meta: { requiresAuth: true },
    },
  ],
};

export default PRODUCT;
